/*
 * Feeds made-up SDL events through EventTranslator into a scene and checks what the widgets, the
 * Input state and the returned WindowAction make of them. Most tests push events into SDL's queue
 * and call Pump, which translates them in order and then brings SDL's text input in line with the
 * focus; the last two call Translate directly. Positions are given as canvas points and turned
 * into window points by WindowPoint, or written as window points where the letterbox itself
 * matters. The event system, the key state and SDL's queue are shared by the whole process, so the
 * fixture clears them before each test.
 */
#include "SdlTestSupport.h"

#include "engine/backend/sdl/EventTranslator.h"
#include "engine/ui/Button.h"
#include "engine/ui/Input.h"
#include "engine/ui/InputField.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"

#include <cstring>
#include <string>
#include <vector>

using namespace Engine;
using namespace Engine::Sdl;

namespace {

// A window of 600x800 points shows the 1080x1920 canvas at 800/1920 of its size, centred between
// bars 75 points wide.
constexpr float WINDOW_WIDTH = 600;
constexpr float WINDOW_HEIGHT = 800;

// Sets up SDL once for the suite, and a new scene with its own translator for each test. The
// static helpers push events; they reach the scene when Pump runs.
class EventTranslatorTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The driver is chosen when the video subsystem starts, so the hint must come first. The
        // dummy driver needs no display.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
    }
    static void TearDownTestSuite() { SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS); }

    void SetUp() override
    {
        // Focus, pressed keys, active text input and queued events would otherwise carry over from
        // the test before. EndFrame is what forgets a key press, such as the space that one test
        // leaves reported as down.
        EventSystem::Reset();
        Input::EndFrame();
        SDL_StopTextInput();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        Viewport viewport = Viewport::Fit(scene.canvasSize, { WINDOW_WIDTH, WINDOW_HEIGHT });
        translator.SetViewport(viewport, { WINDOW_WIDTH, WINDOW_HEIGHT });
    }
    // TearDown runs before the fixture's members are destroyed, so the event system is reset while
    // the scene's widgets still exist.
    void TearDown() override { EventSystem::Reset(); }

    // The window point that shows a canvas point.
    static SDL_Point WindowPoint(Vector2 canvasPoint)
    {
        // The fit is the one SetUp gives the translator, with the canvas size written out because
        // a static function cannot read the scene. The canvas centre 540,960 becomes 75 + 225 =
        // 300 across and 400 down.
        Viewport viewport = Viewport::Fit({ 1080, 1920 }, { WINDOW_WIDTH, WINDOW_HEIGHT });
        Vector2 point = viewport.ToOutput(canvasPoint);
        // SDL's mouse positions are whole numbers. Rounding moves a point by at most half a window
        // point, which is 1.2 canvas pixels.
        return { int(std::lround(point.x)), int(std::lround(point.y)) };
    }

    static void PushButton(Uint32 type, SDL_Point point)
    {
        // The braces zero the whole event, so fields not set below are 0. SDL_PushEvent copies the
        // event, so a local variable is enough.
        SDL_Event event {};
        event.type = type;
        event.button.button = SDL_BUTTON_LEFT;
        event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.button.x = point.x;
        event.button.y = point.y;
        SDL_PushEvent(&event);
    }
    static void PushClick(SDL_Point point)
    {
        PushButton(SDL_MOUSEBUTTONDOWN, point);
        PushButton(SDL_MOUSEBUTTONUP, point);
    }
    static void PushMotion(SDL_Point point, Uint32 buttons)
    {
        SDL_Event event {};
        event.type = SDL_MOUSEMOTION;
        // This is the mask of buttons held during the move; 0 means that the pointer merely
        // hovers.
        event.motion.state = buttons;
        event.motion.x = point.x;
        event.motion.y = point.y;
        SDL_PushEvent(&event);
    }
    static void PushText(const char* utf8)
    {
        SDL_Event event {};
        event.type = SDL_TEXTINPUT;
        // The copy stops one byte short of the array, and the zeroed last byte ends the string.
        // SDL's array holds 32 bytes, so a text may take up to 31; a Cyrillic letter takes two.
        std::strncpy(event.text.text, utf8, sizeof event.text.text - 1);
        SDL_PushEvent(&event);
    }
    static void PushKey(SDL_Keycode key)
    {
        SDL_Event event {};
        event.type = SDL_KEYDOWN;
        event.key.state = SDL_PRESSED;
        // Just the key symbol is filled in; the scancode and the modifiers stay 0.
        event.key.keysym.sym = key;
        SDL_PushEvent(&event);
    }

    // Translates every queued event, as the window does once a frame, then syncs text input.
    void Pump()
    {
        SDL_Event event;
        while (SDL_PollEvent(&event))
            translator.Translate(event);
        // The sync comes after the whole queue, so SDL's text input follows the focus as the last
        // event left it.
        EventTranslator::SyncTextInput();
    }

    // The scene is declared before the translator because the translator is constructed from it,
    // and members are destroyed in reverse order.
    Scene scene;
    EventTranslator translator { scene };
};

// An input field that shows its text through the child named "Text". The Cyrillic test relies on
// its limit of 12 letters.
const char* NAME_FIELD = R"({ "name": "Name", "rect": { "size": [600, 120] },
    "components": { "Image": {}, "InputField": { "textComponent": "Text", "characterLimit": 12 } },
    "children": [ { "name": "Text", "components": { "Text": {} } } ] })";

}

TEST_F(EventTranslatorTest, CyrillicTextFromSdlEventsGoesIntoTheFocusedField)
{
    auto* field = SdlTest::Load(scene, NAME_FIELD).GetComponent<InputField>();
    std::vector<std::string> changes;
    field->onValueChanged += [&](std::string text) { changes.push_back(text); };

    // Text before the field has the focus goes nowhere.
    PushText("Нет");
    Pump();
    EXPECT_EQ(field->GetText(), "");
    EXPECT_FALSE(SDL_IsTextInputActive());

    PushClick(WindowPoint({ 540, 960 }));
    Pump();
    ASSERT_TRUE(field->IsFocused());
    EXPECT_TRUE(SDL_IsTextInputActive()) << "focusing a field starts text input";

    PushText("Привет");
    PushText(", мир");
    PushKey(SDLK_BACKSPACE);
    Pump();
    EXPECT_EQ(field->GetText(), "Привет, ми");
    EXPECT_EQ(field->textComponent->text, "Привет, ми");
    // Two texts and one backspace make three changes. The text sent before the field had the focus
    // must not have raised one.
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes[0], "Привет");

    // The character limit counts letters, not bytes.
    PushText("абвгд");
    Pump();
    // The field held 10 letters, so two of the five new ones fit under the limit of 12. The result
    // takes 22 bytes in UTF-8, which a limit counted in bytes would not have let in.
    EXPECT_EQ(field->GetText(), "Привет, миаб");

    PushKey(SDLK_RETURN);
    Pump();
    EXPECT_FALSE(field->IsFocused());
    EXPECT_FALSE(SDL_IsTextInputActive()) << "text input stops with the focus";
}

TEST_F(EventTranslatorTest, APressReachesTheTopmostWidgetThatTakesIt)
{
    // Each case lays a cover over the same lower button and gives the clicks that each of the two
    // should receive.
    struct Case {
        const char* name;
        const char* cover;
        int lowerClicks;
        int upperClicks;
    } cases[] = {
        { "the upper of two buttons takes the press", R"({ "components": { "Image": {}, "Button": {} } })", 0, 1 },
        { "a subtree that does not block raycasts lets the press through",
            R"({ "components": { "Image": {}, "Button": {}, "CanvasGroup": { "blocksRaycasts": false } } })", 1, 0 },
        { "a button above that takes no input still covers the lower one",
            R"({ "components": { "Image": {}, "Button": { "interactable": false } } })", 0, 0 },
        { "a plain panel above covers the lower button", R"({ "components": { "Image": {} } })", 0, 0 },
        { "a label above lets the press through", R"({ "components": { "Text": { "text": "Play" } } })", 1, 0 },
    };
    for (auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // A new scene for each case keeps the covers apart. It needs its own translator, with the
        // viewport set as in SetUp.
        Scene fresh;
        EventTranslator freshTranslator(fresh);
        freshTranslator.SetViewport(Viewport::Fit(fresh.canvasSize, { WINDOW_WIDTH, WINDOW_HEIGHT }), { WINDOW_WIDTH, WINDOW_HEIGHT });
        auto* lower = SdlTest::Load(fresh, R"({ "name": "Lower", "rect": { "size": [400, 400] }, "components": { "Image": {}, "Button": {} } })").GetComponent<Button>();
        Json cover = Json::parse(testCase.cover);
        // The name and size are added here so that the covers differ only in their components. The
        // cover is 200 pixels wide over a button of 400 and is loaded second, which puts it on
        // top.
        cover["name"] = "Upper";
        cover["rect"] = { { "size", { 200, 200 } } };
        auto* upperObject = &SdlTest::Load(fresh, cover.dump());
        int lowerClicks = 0, upperClicks = 0;
        lower->onClick += [&] { ++lowerClicks; };
        // Covers without a button have nothing to count, and their cases expect 0 upper clicks.
        if (auto* upper = upperObject->GetComponent<Button>())
            upper->onClick += [&] { ++upperClicks; };

        PushClick(WindowPoint({ 540, 960 }));
        // The queue is drained by hand because Pump would send the events to the fixture's scene.
        SDL_Event event;
        while (SDL_PollEvent(&event))
            freshTranslator.Translate(event);
        EXPECT_EQ(lowerClicks, testCase.lowerClicks);
        EXPECT_EQ(upperClicks, testCase.upperClicks);
        // Reset before the scene of this case goes out of scope, for the same reason as in
        // TearDown.
        EventSystem::Reset();
    }
}

TEST_F(EventTranslatorTest, WindowPointsMapOntoTheLetterboxedCanvas)
{
    auto* button = SdlTest::Load(scene, R"({ "name": "Corner", "rect": { "anchor": [0, 0], "size": [100, 100] },
        "components": { "Image": {}, "Button": {} } })")
                       .GetComponent<Button>();
    int clicks = 0;
    button->onClick += [&] { ++clicks; };

    // The canvas covers window x from 75 to 525 and the full height, so these two points are its
    // opposite corners.
    EXPECT_NEAR(translator.ToCanvas({ 75, 0 }).x, 0, 0.01);
    EXPECT_NEAR(translator.ToCanvas({ 525, 800 }).y, 1920, 0.01);
    // In the bar left of the canvas, then at the canvas's top-left corner.
    PushClick({ 40, 10 });
    Pump();
    EXPECT_EQ(clicks, 0);
    // At a scale of 800/1920 one window point is 2.4 canvas pixels. Window point 80,10 is canvas
    // point 12,24, inside the button, while 40,10 gave x = -84, outside the canvas.
    PushClick({ 80, 10 });
    Pump();
    EXPECT_EQ(clicks, 1);
}

TEST_F(EventTranslatorTest, TouchPressesLikeTheMouse)
{
    auto* button = SdlTest::Load(scene, R"({ "name": "Big", "components": { "Image": {}, "Button": {} } })").GetComponent<Button>();
    int clicks = 0;
    button->onClick += [&] { ++clicks; };
    for (Uint32 type : { SDL_FINGERDOWN, SDL_FINGERUP }) {
        SDL_Event event {};
        event.type = type;
        // The press and the release carry the same finger id, so they belong to one touch.
        event.tfinger.fingerId = 7;
        // SDL gives touch positions as shares of the window, so 0.5,0.5 is its centre.
        event.tfinger.x = 0.5f;
        event.tfinger.y = 0.5f;
        SDL_PushEvent(&event);
    }
    Pump();
    EXPECT_EQ(clicks, 1);
}

TEST_F(EventTranslatorTest, SpacePressesThePlayControlOfTheVisiblePage)
{
    auto& pages = SdlTest::Load(scene, R"({ "name": "Pages", "children": [
        { "name": "Hidden", "components": { "CanvasGroup": { "alpha": 0, "interactable": false, "blocksRaycasts": false } },
          "children": [ { "name": "Play", "rect": { "size": [200, 200] }, "components": { "Image": {}, "Button": {} } } ] },
        { "name": "Shown", "children": [ { "name": "Play", "rect": { "size": [200, 200] }, "components": { "Image": {}, "Button": {} } } ] } ] })");
    int hidden = 0, shown = 0;
    // Both buttons are called "Play", so they are reached by their paths. The hidden one comes
    // first in the tree and must be passed over.
    pages.Find("Hidden/Play")->GetComponent<Button>()->onClick += [&] { ++hidden; };
    pages.Find("Shown/Play")->GetComponent<Button>()->onClick += [&] { ++shown; };

    PushKey(SDLK_SPACE);
    Pump();
    EXPECT_EQ(hidden, 0);
    EXPECT_EQ(shown, 1);
    // Pressing the button does not use up the key: it is still reported to code that asks Input.
    EXPECT_TRUE(Input::GetKeyDown(Key::Space));
}

TEST_F(EventTranslatorTest, SpaceInAFieldBeingEditedIsText)
{
    // The button is anchored at the top, away from the centre, where the click has to reach the
    // field.
    SdlTest::Load(scene, R"({ "name": "Play", "rect": { "anchor": [0.5, 0], "size": [200, 200] }, "components": { "Image": {}, "Button": {} } })");
    auto* field = SdlTest::Load(scene, NAME_FIELD).GetComponent<InputField>();
    int plays = 0;
    scene.Find("Play").Value()->GetComponent<Button>()->onClick += [&] { ++plays; };
    PushClick(WindowPoint({ 540, 960 }));
    Pump();
    ASSERT_TRUE(field->IsFocused());
    // SDL reports a typed space twice, as a key press and as text. The field must take one space
    // from the pair, and the button must ignore the key.
    PushKey(SDLK_SPACE);
    PushText(" ");
    Pump();
    EXPECT_EQ(plays, 0);
    EXPECT_EQ(field->GetText(), " ");
}

TEST_F(EventTranslatorTest, EscapeIsTheBackKey)
{
    PushKey(SDLK_ESCAPE);
    Pump();
    EXPECT_TRUE(Input::GetKeyDown(Key::Escape));
    // Without this the first press would still count as down, and the check after the back key
    // would prove nothing.
    Input::EndFrame();
    PushKey(SDLK_AC_BACK);
    Pump();
    EXPECT_TRUE(Input::GetKeyDown(Key::Escape));
}

TEST_F(EventTranslatorTest, WheelAndDragScrollAScrollView)
{
    // The content is 5000 pixels tall on a canvas of 1920, which leaves room for both the wheel
    // and the drag before the end is reached.
    auto* scroll = SdlTest::Load(scene, R"({ "name": "List", "components": { "Image": {}, "ScrollView": { "content": "Content" } },
        "children": [ { "name": "Content", "rect": { "anchorMin": [0, 0], "anchorMax": [1, 0], "offsetMin": [0, 0], "offsetMax": [0, 5000] } } ] })")
                       .GetComponent<ScrollView>();
    // The pointer is moved over the list first, as the wheel event below is given no position.
    PushMotion(WindowPoint({ 540, 960 }), 0);
    SDL_Event wheel {};
    wheel.type = SDL_MOUSEWHEEL;
    // SDL counts rolling away from the user as positive, so -2 is two steps towards the user. Both
    // the whole and the precise amount are set, as in a real event.
    wheel.wheel.y = -2;
    wheel.wheel.preciseY = -2;
    SDL_PushEvent(&wheel);
    Pump();
    EXPECT_FLOAT_EQ(scroll->Offset().y, 2 * EventTranslator::WHEEL_STEP) << "rolling towards the user shows what is below";

    // Dragging the content up by 100 window points moves it by 240 canvas pixels.
    PushButton(SDL_MOUSEBUTTONDOWN, { 300, 500 });
    PushMotion({ 300, 450 }, SDL_BUTTON_LMASK);
    PushMotion({ 300, 400 }, SDL_BUTTON_LMASK);
    PushButton(SDL_MOUSEBUTTONUP, { 300, 400 });
    Pump();
    // The drag adds to what the wheel has scrolled: 100 points divided by 800/1920 are 240 pixels.
    EXPECT_NEAR(scroll->Offset().y, 2 * EventTranslator::WHEEL_STEP + 240, 0.5);
}

TEST_F(EventTranslatorTest, DraggingASliderMovesItsValue)
{
    auto* slider = SdlTest::Load(scene, R"({ "name": "Volume", "rect": { "size": [1000, 100] }, "components": { "Slider": { "value": 0.5 } } })")
                       .GetComponent<Slider>();
    PushButton(SDL_MOUSEBUTTONDOWN, WindowPoint({ 540, 960 }));
    PushMotion(WindowPoint({ 940, 960 }), SDL_BUTTON_LMASK);
    PushButton(SDL_MOUSEBUTTONUP, WindowPoint({ 940, 960 }));
    Pump();
    // The slider is 1000 wide around x 540, so it runs from 40 to 1040 and 940 lies at 900/1000 =
    // 0.9. Rounding to window point 467 makes it about 0.901, within the tolerance.
    EXPECT_NEAR(slider->Value(), 0.9f, 0.01f);
}

TEST_F(EventTranslatorTest, ClosingTheWindowAndResizingAreReported)
{
    // Translate is called directly because Pump drops the action it returns.
    SDL_Event quit {};
    quit.type = SDL_QUIT;
    EXPECT_EQ(translator.Translate(quit), WindowAction::Quit);
    SDL_Event resized {};
    resized.type = SDL_WINDOWEVENT;
    resized.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    EXPECT_EQ(translator.Translate(resized), WindowAction::Resized);
}

TEST_F(EventTranslatorTest, InputAndLostPixelsAskForAFrameAndAPointerThatOnlyMovesDoesNot)
{
    struct Case {
        const char* what;
        // Each event is built by a lambda called on the spot, which allows a zeroed SDL_Event to
        // get just the fields that matter.
        SDL_Event event;
        WindowAction expected;
    } cases[] = {
        { "a press", [] { SDL_Event e {}; e.type = SDL_MOUSEBUTTONDOWN; e.button.button = SDL_BUTTON_LEFT; return e; }(), WindowAction::Input },
        { "a drag", [] { SDL_Event e {}; e.type = SDL_MOUSEMOTION; e.motion.state = SDL_BUTTON_LMASK; return e; }(), WindowAction::Input },
        { "a pointer moving with no button down", [] { SDL_Event e {}; e.type = SDL_MOUSEMOTION; return e; }(), WindowAction::None },
        { "the wheel", [] { SDL_Event e {}; e.type = SDL_MOUSEWHEEL; e.wheel.preciseY = 1; return e; }(), WindowAction::Input },
        { "a key", [] { SDL_Event e {}; e.type = SDL_KEYDOWN; e.key.keysym.sym = SDLK_a; return e; }(), WindowAction::Input },
        { "a key let go", [] { SDL_Event e {}; e.type = SDL_KEYUP; e.key.keysym.sym = SDLK_a; return e; }(), WindowAction::None },
        { "the window uncovered", [] { SDL_Event e {}; e.type = SDL_WINDOWEVENT; e.window.event = SDL_WINDOWEVENT_EXPOSED; return e; }(), WindowAction::Exposed },
        { "the window restored", [] { SDL_Event e {}; e.type = SDL_WINDOWEVENT; e.window.event = SDL_WINDOWEVENT_RESTORED; return e; }(), WindowAction::Exposed },
        { "the window losing the focus", [] { SDL_Event e {}; e.type = SDL_WINDOWEVENT; e.window.event = SDL_WINDOWEVENT_FOCUS_LOST; return e; }(), WindowAction::None },
    };
    // The cases go through one translator in this order, and no button release is among them. The
    // move without a button must therefore give None even though a press came earlier.
    for (auto& c : cases)
        EXPECT_EQ(translator.Translate(c.event), c.expected) << c.what;
}
