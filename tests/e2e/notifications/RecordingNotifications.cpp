// A notification service for tests: owns org.freedesktop.Notifications on the session bus it is
// started on, writes every notification it is sent as one JSON line to RECORD, and answers each
// as told (--answer click: the default action, then closed; close: closed as dismissed; none:
// nothing). With --own-app it also owns the running application's name and records each call of
// its Activate method as the line {"activate": true}; with --own-app-on-click it takes that name
// only just before it answers a click, as an application opened since the notification was shown
// would. With --impostor, before each answer a second connection of its own, which does not own
// the service's name, sends a click on the notification. With --systemd it also stands in for a
// systemd user manager (org.freedesktop.systemd1) and records its Reload, RestartUnit and
// StopUnit calls as {"systemd": "RestartUnit kelvara-reminder.timer replace"}. Creates
// RECORD.ready once it owns its names.
// Usage: kelvara-test-notifications RECORD [--answer click|close|none] [--own-app | --own-app-on-click] [--impostor]
//        [--systemd]
#include <systemd/sd-bus.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

// These settings are filled in by main before the bus loop starts; the handlers then read them
// from that loop, on the same thread, so no lock is needed.
std::string recordPath;
// Compared only with click and close, so another word, none included, sends no signal after the
// reply.
std::string answer = "close";
// Raised before use, so the first notification gets id 1 and zero is not handed out at the start.
std::uint32_t lastId = 0;
bool ownAppOnClick = false;
// Stays null unless --impostor opened it; Notify tests the pointer to decide whether to send the
// extra click.
sd_bus* impostor = nullptr;

// Declared early because Notify calls it, while its definition needs the APPLICATION table and the
// Activate handler further down.
int OwnApp(sd_bus* bus);

std::string Quote(const std::string& text)
{
    std::string quoted = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += char(c);
        } else if (c < 0x20) {
            // The escape takes six characters and the terminating null, seven in all.
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            quoted += escaped;
        } else {
            quoted += char(c);
        }
    }
    return quoted + '"';
}

// The temporary stream is closed at the end of the statement, so the line has left this process's
// buffers before the caller goes on to reply. A test that has seen the reply can then read the
// record.
void Record(const std::string& line)
{
    std::ofstream(recordPath, std::ios::app) << line << '\n';
}

// Appends an array of strings to `out` and returns a negative errno value on failure, as sd-bus
// does. What was read before a failure stays in `out`.
int ReadStrings(sd_bus_message* message, std::vector<std::string>& out)
{
    int result = sd_bus_message_enter_container(message, 'a', "s");
    if (result < 0)
        return result;
    const char* text = nullptr;
    // The read returns 0 at the end of the array, which ends the loop without an error. The text
    // points into the message, so it is copied.
    while ((result = sd_bus_message_read(message, "s", &text)) > 0)
        out.emplace_back(text);
    if (result < 0)
        return result;
    return sd_bus_message_exit_container(message);
}

// The hints that hold a string or a byte; others are skipped.
int ReadHints(sd_bus_message* message, std::map<std::string, std::string>& out)
{
    int result = sd_bus_message_enter_container(message, 'a', "{sv}");
    if (result < 0)
        return result;
    // Entering gives 0 once there are no more entries; a negative result also ends the loop and is
    // told apart below.
    while ((result = sd_bus_message_enter_container(message, 'e', "sv")) > 0) {
        const char* key = nullptr;
        if ((result = sd_bus_message_read(message, "s", &key)) < 0)
            return result;
        const char* contents = nullptr;
        char type = 0;
        // For a variant, `contents` is the signature of the value inside. It has to be known
        // first, because reading a variant means naming its type.
        if ((result = sd_bus_message_peek_type(message, &type, &contents)) < 0)
            return result;
        if (contents && std::strcmp(contents, "s") == 0) {
            const char* value = nullptr;
            if ((result = sd_bus_message_read(message, "v", "s", &value)) < 0)
                return result;
            out[key] = value;
        } else if (contents && std::strcmp(contents, "y") == 0) {
            std::uint8_t value = 0;
            if ((result = sd_bus_message_read(message, "v", "y", &value)) < 0)
                return result;
            // A byte is kept as decimal text, so the value 2 appears in the record as the string
            // "2".
            out[key] = std::to_string(value);
        } else if ((result = sd_bus_message_skip(message, "v")) < 0) {
            // Skipping moves past the value; leaving the entry with something unread in it would
            // fail.
            return result;
        }
        if ((result = sd_bus_message_exit_container(message)) < 0)
            return result;
    }
    if (result < 0)
        return result;
    return sd_bus_message_exit_container(message);
}

// Reads the call, records it, replies with the id, and only then sends the signals that answer it.
// The record comes before the reply so that it is there once the sender has its id.
int Notify(sd_bus_message* message, void*, sd_bus_error*)
{
    const char *app = nullptr, *icon = nullptr, *summary = nullptr, *body = nullptr;
    std::uint32_t replaces = 0;
    int result = sd_bus_message_read(message, "susss", &app, &replaces, &icon, &summary, &body);
    std::vector<std::string> actions;
    std::map<std::string, std::string> hints;
    std::int32_t timeout = 0;
    // The arguments have to be read in the order of the signature susssasa{sv}i, and each read
    // runs only if those before it succeeded.
    if (result >= 0)
        result = ReadStrings(message, actions);
    if (result >= 0)
        result = ReadHints(message, hints);
    if (result >= 0)
        result = sd_bus_message_read(message, "i", &timeout);
    // A negative return makes sd-bus answer the call with an error; nothing has been recorded and
    // no id used up by then.
    if (result < 0)
        return result;
    std::uint32_t id = ++lastId;
    std::string line = "{\"id\": " + std::to_string(id) + ", \"app_name\": " + Quote(app) + ", \"icon\": " + Quote(icon)
        + ", \"summary\": " + Quote(summary) + ", \"body\": " + Quote(body) + ", \"actions\": [";
    for (std::size_t i = 0; i < actions.size(); ++i)
        line += (i ? ", " : "") + Quote(actions[i]);
    line += "], \"hints\": {";
    bool first = true;
    // The map is sorted by key, so the order of the hints in the record does not depend on the
    // order in which they were sent.
    for (const auto& [key, value] : hints) {
        line += (first ? "" : ", ") + Quote(key) + ": " + Quote(value);
        first = false;
    }
    line += "}, \"timeout\": " + std::to_string(timeout) + ", \"sender\": " + Quote(sd_bus_message_get_sender(message) ?: "") + "}";
    Record(line);
    // Reply and signals leave on the same connection in the order they are queued, so the sender
    // learns the id before a signal names it.
    result = sd_bus_reply_method_return(message, "u", id);
    if (result < 0)
        return result;
    sd_bus* bus = sd_bus_message_get_bus(message);
    const char* path = "/org/freedesktop/Notifications";
    const char* interface = "org.freedesktop.Notifications";
    // This click has the same path, interface and arguments as the real one and differs only in
    // its sender. The main loop never processes this second connection, so it has to be flushed
    // here.
    if (impostor) {
        sd_bus_emit_signal(impostor, path, interface, "ActionInvoked", "us", id, "default");
        sd_bus_flush(impostor);
    }
    // The name is asked for before the click is sent, so that the application's name can already
    // have its owner when the click arrives.
    if (answer == "click" && ownAppOnClick)
        OwnApp(bus);
    if (answer == "click")
        sd_bus_emit_signal(bus, path, interface, "ActionInvoked", "us", id, "default");
    // The last argument is the reason: 2 for a notification that is dismissed, 3 for one that was
    // clicked.
    if (answer == "click" || answer == "close")
        sd_bus_emit_signal(bus, path, interface, "NotificationClosed", "uu", id, std::uint32_t(answer == "click" ? 3 : 2));
    return 0;
}

int GetCapabilities(sd_bus_message* message, void*, sd_bus_error*)
{
    sd_bus_message* reply = nullptr;
    int result = sd_bus_message_new_method_return(message, &reply);
    // The 3 counts the strings after it and has to change with them, since that many arguments are
    // read.
    if (result >= 0)
        result = sd_bus_message_append(reply, "as", 3, "actions", "body", "icon-static");
    // A null bus means the one the message belongs to.
    if (result >= 0)
        result = sd_bus_send(nullptr, reply, nullptr);
    // Gives up this function's own reference whether or not the reply was sent; a null message is
    // accepted, so a failed creation needs no branch.
    sd_bus_message_unref(reply);
    return result;
}

int GetServerInformation(sd_bus_message* message, void*, sd_bus_error*)
{
    return sd_bus_reply_method_return(message, "ssss", "kelvara-test-notifications", "Kelvara tests", "1", "1.2");
}

int CloseNotification(sd_bus_message* message, void*, sd_bus_error*)
{
    std::uint32_t id = 0;
    if (int result = sd_bus_message_read(message, "u", &id); result < 0)
        return result;
    Record("{\"close\": " + std::to_string(id) + "}");
    return sd_bus_reply_method_return(message, "");
}

int Activate(sd_bus_message* message, void*, sd_bus_error*)
{
    Record("{\"activate\": true}");
    return sd_bus_reply_method_return(message, "");
}

// The signatures here must agree with what the handlers read and reply, because sd-bus checks
// calls against them before a handler runs. The unprivileged flag drops sd-bus's own check of the
// caller's privileges.
const sd_bus_vtable NOTIFICATIONS[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Notify", "susssasa{sv}i", "u", Notify, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetCapabilities", "", "as", GetCapabilities, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetServerInformation", "", "ssss", GetServerInformation, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("CloseNotification", "u", "", CloseNotification, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_SIGNAL("ActionInvoked", "us", 0),
    SD_BUS_SIGNAL("NotificationClosed", "uu", 0),
    SD_BUS_VTABLE_END,
};

// One handler serves three methods and tells them apart by the member name. RestartUnit and
// StopUnit carry a unit and a mode, which are added to the line, and must reply with an object
// path; Reload has no arguments and an empty reply.
int ManagerCall(sd_bus_message* message, void*, sd_bus_error*)
{
    std::string line = sd_bus_message_get_member(message);
    if (line != "Reload") {
        const char *unit = nullptr, *mode = nullptr;
        if (int result = sd_bus_message_read(message, "ss", &unit, &mode); result < 0)
            return result;
        line += std::string(" ") + unit + " " + mode;
        Record("{\"systemd\": " + Quote(line) + "}");
        // The job path is a constant that only satisfies the reply's type; no object is served
        // there.
        return sd_bus_reply_method_return(message, "o", "/org/freedesktop/systemd1/job/1");
    }
    Record("{\"systemd\": " + Quote(line) + "}");
    return sd_bus_reply_method_return(message, "");
}

const sd_bus_vtable MANAGER[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Reload", "", "", ManagerCall, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("RestartUnit", "ss", "o", ManagerCall, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("StopUnit", "ss", "o", ManagerCall, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END,
};

const sd_bus_vtable APPLICATION[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Activate", "", "", Activate, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END,
};

// The object is added before the name is requested, so whoever sees the name appear can already
// call Activate. With flags 0 the request does not queue: a name that another connection owns is
// an error.
int OwnApp(sd_bus* bus)
{
    int result = sd_bus_add_object_vtable(bus, nullptr, "/io/kelvara/Kelvara", "io.kelvara.Kelvara", APPLICATION, nullptr);
    if (result >= 0)
        result = sd_bus_request_name(bus, "io.kelvara.Kelvara", 0);
    return result;
}

// sd-bus reports errors as negative errno values, hence the minus sign. The returned 1 is the exit
// status main passes on, distinct from the 2 for wrong usage.
int Fail(const char* what, int result)
{
    std::fprintf(stderr, "kelvara-test-notifications: %s: %s\n", what, std::strerror(-result));
    return 1;
}

}

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: kelvara-test-notifications RECORD [--answer click|close|none] [--own-app]\n");
        return 2;
    }
    recordPath = argv[1];
    bool ownApp = false, systemd = false;
    for (int i = 2; i < argc; ++i) {
        // The value is taken from the next argument, and ++i keeps the loop from reading it as an
        // option of its own.
        if (std::strcmp(argv[i], "--answer") == 0 && i + 1 < argc)
            answer = argv[++i];
        else if (std::strcmp(argv[i], "--own-app") == 0)
            ownApp = true;
        else if (std::strcmp(argv[i], "--own-app-on-click") == 0)
            ownAppOnClick = true;
        else if (std::strcmp(argv[i], "--systemd") == 0)
            systemd = true;
        else if (std::strcmp(argv[i], "--impostor") == 0 && sd_bus_open_user(&impostor) < 0)
            return Fail("no second connection", -EIO);
    }
    sd_bus* bus = nullptr;
    if (int result = sd_bus_open_user(&bus); result < 0)
        return Fail("no session bus", result);
    // As in OwnApp, the methods are in place before the name can be seen on the bus.
    if (int result = sd_bus_add_object_vtable(bus, nullptr, "/org/freedesktop/Notifications", "org.freedesktop.Notifications", NOTIFICATIONS, nullptr); result < 0)
        return Fail("cannot serve the notifications", result);
    if (int result = sd_bus_request_name(bus, "org.freedesktop.Notifications", 0); result < 0)
        return Fail("cannot own org.freedesktop.Notifications", result);
    if (ownApp) {
        if (int result = OwnApp(bus); result < 0)
            return Fail("cannot own io.kelvara.Kelvara", result);
    }
    if (systemd) {
        int result = sd_bus_add_object_vtable(bus, nullptr, "/org/freedesktop/systemd1", "org.freedesktop.systemd1.Manager", MANAGER, nullptr);
        if (result >= 0)
            result = sd_bus_request_name(bus, "org.freedesktop.systemd1", 0);
        if (result < 0)
            return Fail("cannot own org.freedesktop.systemd1", result);
    }
    // Written last, when all the names asked for at the start are owned, so a test that waits for
    // this file can send at once.
    std::ofstream(recordPath + ".ready") << "ready\n";
    for (;;) {
        int result = sd_bus_process(bus, nullptr);
        if (result < 0)
            return Fail("the bus broke", result);
        // A positive result means that something was handled and more may be queued, so processing
        // goes on. Only a 0 leads to the wait, which has no time limit.
        if (result > 0)
            continue;
        if ((result = sd_bus_wait(bus, UINT64_MAX)) < 0)
            return Fail("the bus broke", result);
    }
}
