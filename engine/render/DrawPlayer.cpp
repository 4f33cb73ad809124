#include "engine/render/DrawPlayer.h"

#include "engine/render/DamageRegion.h"
#include "engine/render/DrawList.h"
#include "engine/render/DrawTarget.h"
#include "engine/render/IconPainter.h"

#include <vector>

namespace Engine {

void DrawPlayer::Play(const DrawList& list, const DamageRegion& damage, Rgba ground, DrawTarget& target)
{
    stats = {};
    if (damage.Empty())
        return;
    for (const PixelRect& rect : damage.Rectangles()) {
        SetClip(rect, target);
        target.FillOpaque(rect, ground);
        for (const DrawItem& item : list.Items()) {
            if (!Overlap(item.bounds, rect))
                continue;
            PixelRect clip = Intersect(item.clip, rect);
            if (clip != currentClip)
                SetClip(clip, target);
            PlayItem(list, item, target);
            ++stats.itemsDrawn;
        }
        FlushShapes(target);
    }
    target.ResetClip();
}

void DrawPlayer::PlayItem(const DrawList& list, const DrawItem& item, DrawTarget& target)
{
    // Clips pushed by the item: the clip to go back to, or, for a clip that meets nothing, none
    // (the commands up to its end draw nothing).
    std::vector<PixelRect> saved;
    int skipping = 0;
    for (const DrawCommand& command : list.CommandsOf(item)) {
        if (skipping > 0) {
            skipping += command.op == DrawOp::PushClip ? 1 : command.op == DrawOp::PopClip ? -1
                                                                                           : 0;
            continue;
        }
        switch (command.op) {
        case DrawOp::Rect:
            batch.AddRect(command.rect, command.color);
            break;
        case DrawOp::RoundedRect:
            batch.AddRoundedRect(command.rect, command.radius, command.color);
            break;
        case DrawOp::Ellipse:
            batch.AddEllipse(command.centre, command.radii, command.color);
            break;
        case DrawOp::Pie:
            batch.AddPie(command.centre, command.radii, command.from, command.to, command.color);
            break;
        case DrawOp::ArcBand:
            batch.AddArcBand(command.centre, command.radii, command.innerRadii, command.from, command.to, command.color);
            break;
        case DrawOp::RectSweep:
            batch.AddRectSweep(command.rect, command.to, command.color);
            break;
        case DrawOp::RoundedOutline:
            batch.AddRoundedOutline(command.rect, command.radius, command.thickness, command.color);
            break;
        case DrawOp::Polyline:
            batch.AddPolyline(list.PointsOf(command), command.thickness, command.color);
            break;
        case DrawOp::Icon:
            IconPainter::Paint(batch, command.icon, command.rect, command.color);
            break;
        case DrawOp::Text:
            FlushShapes(target);
            target.DrawText(list.TextOf(command), command.color);
            ++stats.textDraws;
            break;
        case DrawOp::PushClip: {
            PixelRect cut = Intersect(currentClip, command.clip);
            if (cut.Empty()) {
                skipping = 1;
                break;
            }
            saved.push_back(currentClip);
            SetClip(cut, target);
            break;
        }
        case DrawOp::PopClip:
            if (!saved.empty()) {
                SetClip(saved.back(), target);
                saved.pop_back();
            }
            break;
        case DrawOp::Rotate:
            batch.SetRotation(command.centre, command.from);
            break;
        case DrawOp::Unrotate:
            batch.ResetRotation();
            break;
        }
    }
    batch.ResetRotation();
}

void DrawPlayer::SetClip(const PixelRect& clip, DrawTarget& target)
{
    FlushShapes(target);
    currentClip = clip;
    batch.SetClip(clip);
    target.SetClip(clip);
}

void DrawPlayer::FlushShapes(DrawTarget& target)
{
    if (batch.Empty())
        return;
    stats.vertices += batch.VertexCount();
    stats.rectangles += batch.SpanCount();
    ++stats.shapeBatches;
    batch.Finish();
    target.DrawShapes(batch);
    batch.Clear();
}

}
