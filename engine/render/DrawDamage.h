#pragma once

namespace Engine {

class DamageRegion;
class DrawList;

// Adds to `damage` the pixels where `now` draws differently from `before`, the same scene's list
// of the frame before. Items are matched by what draws them: a changed item damages where it was
// and where it is (an image whose fill alone moved, only what the fill swept), a new one where
// it is, a gone one where it was. One that now comes earlier among the others than before changes
// what covers what, so it damages its places too. Lists that match add nothing.
void FindDamage(const DrawList& now, const DrawList& before, DamageRegion& damage);

}
