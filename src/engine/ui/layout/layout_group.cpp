/*
 * Measures and places the children of row, column and grid groups, and sizes an object to its own
 * content. A rebuild runs four passes in a fixed order: horizontal input, horizontal placement,
 * vertical input, vertical placement. The first pass gathers the children into a shared list that
 * the other passes read, and each input pass stores totals per axis that row and column placement
 * then uses to divide the space. Vertical passes may depend on the width already set, as a
 * flexible grid counts its columns from it. Changes outside a rebuild mark the rectangle for a new
 * one, while changes made during a rebuild do not.
 */
#include "engine/ui/layout/layout_group.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/type_registry.h"
#include "engine/ui/canvas_update_registry.h"
#include "engine/ui/layout/layout_rebuilder.h"
#include "engine/ui/layout/layout_utility.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/setter_field.h"

namespace engine {

namespace {

// NaN and infinity become 0, so that one broken size or position cannot spread into the rectangles
// and sums computed from it.
float Finite(float v) { return std::isfinite(v) ? v : 0.0f; }
float NonNegative(float v) { return std::isfinite(v) && v > 0 ? v : 0.0f; }

// A count from a float quotient, held inside 1..INT_MAX (huge or broken quotients stay defined).
int CountOf(double v) {
    // The negated test also catches NaN, for which every comparison is false; a plain v < 1 would
    // let it through to the cast.
    if (!(v >= 1)) return 1;
    // Casting a double outside the range of int is undefined, so large values and infinity stop
    // here, before the cast.
    if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
    return static_cast<int>(v);
}

// One ignorer that is live, active and answering true is enough to leave the object out; disabled
// or destroyed ignorers have no say.
bool IgnoresLayout(RectTransform* rt) {
    for (auto& c : rt->gameObject()->components())
        if (auto* i = dynamic_cast<ILayoutIgnorer*>(c.get()); i && !c->IsDestroyed() && c->isActiveAndEnabled() &&
                                                               i->ignoreLayout())
            return true;
    return false;
}

}  // namespace

// Accepts 0..last inclusive. On false the error is already logged, and the caller must keep its
// old value, as the message promises.
bool LayoutSettingInRange(int v, int last, const char* what) {
    if (v >= 0 && v <= last) return true;
    Debug::LogError(std::string("layout: ") + what + " " + std::to_string(v) + " is out of range; unchanged");
    return false;
}

// ---- LayoutGroup ----

RectTransform* LayoutGroup::rectTransform() const { return dynamic_cast<RectTransform*>(transform()); }

void LayoutGroup::set_padding(RectOffset p) { SetProperty(padding_, p); }
void LayoutGroup::set_childAlignment(TextAnchor a) {
    // The nine alignments form a 3 by 3 grid that GetAlignmentOnAxis takes apart by division. An
    // unchecked 9 would give 9 / 3 * 0.5 = 1.5 vertically, past the far edge.
    if (LayoutSettingInRange(static_cast<int>(a), 8, "childAlignment")) SetProperty(childAlignment_, a);
}

// Rebuilds the child list from nothing, in sibling order, which is also the order of placement.
// Derived groups call this before measuring; the later passes reuse the list without checking
// activity or ignorers again.
void LayoutGroup::CalculateLayoutInputHorizontal() {
    rectChildren_.clear();
    RectTransform* self = rectTransform();
    if (!self) return;
    for (int i = 0; i < self->childCount(); ++i) {
        auto* child = dynamic_cast<RectTransform*>(self->GetChild(i));
        // Inactive children and those that opt out take no space at all, not even a gap of
        // spacing.
        if (!child || child->IsDestroyed() || !child->gameObject()->activeInHierarchy() || IgnoresLayout(child)) continue;
        // The list holds references rather than owning the children, so a child can go away
        // between passes; the loops that use an entry test it for null first.
        rectChildren_.emplace_back(child);
    }
}

// Returns 0, 0.5 or 1 as the share of free space to put before the content. Value 5, for example,
// gives 5 % 3 = 2, so 1 horizontally, and 5 / 3 = 1, so 0.5 vertically.
float LayoutGroup::GetAlignmentOnAxis(int axis) const {
    const int a = static_cast<int>(childAlignment_);
    return axis == 0 ? (a % 3) * 0.5f : (a / 3) * 0.5f;
}

// Distance from the left or top edge to the start of the content. The caller passes the content
// size without padding, since padding is added here. With width 200, padding 10 on both sides,
// content 100 and alignment 0.5, the surplus is 200 - 120 = 80 and the offset 10 + 40 = 50.
float LayoutGroup::GetStartOffset(int axis, float requiredSpaceWithoutPadding) const {
    const float required = requiredSpaceWithoutPadding + (axis == 0 ? padding_.horizontal() : padding_.vertical());
    RectTransform* self = rectTransform();
    // The comparisons act as factors of 0 or 1, so just one of width and height remains in the
    // sum.
    const float available = self ? self->rect().width * (axis == 0) + self->rect().height * (axis == 1) : 0;
    // The surplus goes negative when the content is too large. Centred content then spills over
    // both sides equally, while alignment 0 keeps it at the padding and lets it overrun the far
    // side.
    const float surplus = available - required;
    return (axis == 0 ? padding_.left : padding_.top) + surplus * GetAlignmentOnAxis(axis);
}

void LayoutGroup::SetLayoutInputForAxis(float totalMin, float totalPreferred, float totalFlexible, int axis) {
    totalMin_[axis] = totalMin;
    totalPreferred_[axis] = totalPreferred;
    totalFlexible_[axis] = totalFlexible;
}

void LayoutGroup::SetChildAlongAxis(RectTransform* rect, int axis, float pos, float size) {
    if (!rect) return;
    // Positions are insets from the left or top edge, so larger values move a child right or down
    // on both axes.
    rect->SetInsetAndSizeFromParentEdge(axis == 0 ? RectTransform::Edge::Left : RectTransform::Edge::Top, Finite(pos),
                                        Finite(size));
}

void LayoutGroup::SetChildAlongAxis(RectTransform* rect, int axis, float pos) {
    if (!rect) return;
    // Moves the child but passes its present sizeDelta back as the size; used for axes whose child
    // sizes the group does not control.
    SetChildAlongAxis(rect, axis, pos, rect->sizeDelta()[axis]);
}

void LayoutGroup::SetDirty() {
    // Placing children or resizing this group during a rebuild can come back here through
    // OnRectTransformDimensionsChange. Without the second test, a rebuild would keep asking for
    // further rebuilds.
    if (!IsActive() || CanvasUpdateRegistry::IsRebuildingLayout()) return;
    LayoutRebuilder::MarkLayoutForRebuild(rectTransform());
}

void LayoutGroup::OnEnable() { SetDirty(); }

// Marks the rectangle directly because SetDirty returns early for a group that is not active.
void LayoutGroup::OnDisable() {
    // The group no longer lays out: the parent chain (or its own children) needs a new pass.
    if (RectTransform* self = rectTransform(); self && !CanvasUpdateRegistry::IsRebuildingLayout())
        LayoutRebuilder::MarkLayoutForRebuild(self);
}

void LayoutGroup::OnRectTransformDimensionsChange() { SetDirty(); }
void LayoutGroup::OnTransformChildrenChanged() { SetDirty(); }

// ---- HorizontalOrVerticalLayoutGroup ----

void HorizontalOrVerticalLayoutGroup::set_spacing(float s) { SetProperty(spacing_, Finite(s)); }

void HorizontalOrVerticalLayoutGroup::GetChildSizes(RectTransform* child, int axis, float& min, float& preferred,
                                                    float& flexible) const {
    // An uncontrolled child reports its current size as both minimum and preferred, so
    // interpolating between the two cannot change it.
    if (!control_[axis]) {
        min = child->sizeDelta()[axis];
        preferred = min;
        flexible = 0;
    } else {
        min = LayoutUtility::GetMinSize(child, axis);
        preferred = LayoutUtility::GetPreferredSize(child, axis);
        flexible = LayoutUtility::GetFlexibleSize(child, axis);
    }
    // Forced expansion raises the weight to at least 1 but keeps a larger one: weights 0 and 3
    // become 1 and 3, and the second child still gets three times the share.
    if (forceExpand_[axis]) flexible = std::max(flexible, 1.0f);
}

// Computes the group's own totals for one axis. Along the direction of the row or column, sizes
// and gaps add up; across it, the largest child decides.
void HorizontalOrVerticalLayoutGroup::CalcAlongAxis(int axis, bool isVertical) {
    const float combinedPadding = static_cast<float>(axis == 0 ? padding().horizontal() : padding().vertical());
    float totalMin = combinedPadding, totalPreferred = combinedPadding, totalFlexible = 0;
    // True when the axis runs across the group: the vertical axis of a row or the horizontal axis
    // of a column.
    const bool alongOtherAxis = isVertical != (axis == 1);
    for (auto& ref : rectChildren_) {
        RectTransform* child = ref.get();
        if (!child) continue;
        float min, preferred, flexible;
        GetChildSizes(child, axis, min, preferred, flexible);
        if (alongOtherAxis) {
            totalMin = std::max(min + combinedPadding, totalMin);
            totalPreferred = std::max(preferred + combinedPadding, totalPreferred);
            totalFlexible = std::max(flexible, totalFlexible);
        } else {
            totalMin += min + spacing_;
            totalPreferred += preferred + spacing_;
            totalFlexible += flexible;
        }
    }
    // The loop adds a gap after every child, so the last one comes off again. Padding 20 and three
    // children of 50 with spacing 10 give 20 + 3 * 60 - 10 = 190. An empty group added no gap and
    // reports its padding alone.
    if (!alongOtherAxis && !rectChildren_.empty()) {
        totalMin -= spacing_;
        totalPreferred -= spacing_;
    }
    // A child may report a preferred size below its minimum; the total must not, as placement
    // interpolates from the minimum up to the preferred total.
    totalPreferred = std::max(totalMin, totalPreferred);
    SetLayoutInputForAxis(totalMin, totalPreferred, totalFlexible, axis);
}

// Places the children on one axis from the totals that CalcAlongAxis stored, so that pass must
// have run for the same axis and the same child list.
void HorizontalOrVerticalLayoutGroup::SetChildrenAlongAxis(int axis, bool isVertical) {
    RectTransform* self = rectTransform();
    if (!self) return;
    const float size = axis == 0 ? self->rect().width : self->rect().height;
    const bool controlSize = control_[axis];
    const float alignmentOnAxis = GetAlignmentOnAxis(axis);
    const bool alongOtherAxis = isVertical != (axis == 1);
    const float combinedPadding = static_cast<float>(axis == 0 ? padding().horizontal() : padding().vertical());
    if (alongOtherAxis) {
        const float innerSize = size - combinedPadding;
        for (auto& ref : rectChildren_) {
            RectTransform* child = ref.get();
            if (!child) continue;
            float min, preferred, flexible;
            GetChildSizes(child, axis, min, preferred, flexible);
            const float upper = flexible > 0 ? size : preferred;
            // A flexible child fills the inner size, another stops at its preferred size, and
            // neither goes below its minimum. With size 200, padding 20 and preferred 100, the
            // result is 100 when not flexible and 180 when flexible. If only 30 is left for a
            // minimum of 50, the child gets 50 and overflows.
            const float requiredSpace = std::max(min, std::min(innerSize, upper));
            const float startOffset = GetStartOffset(axis, requiredSpace);
            if (controlSize) {
                SetChildAlongAxis(child, axis, startOffset, requiredSpace);
            } else {
                // The child keeps its size and is aligned inside the space reserved for it: an 80
                // wide child in 180 with alignment 0.5 moves in by 50.
                const float offsetInCell = (requiredSpace - child->sizeDelta()[axis]) * alignmentOnAxis;
                SetChildAlongAxis(child, axis, startOffset + offsetInCell);
            }
        }
        return;
    }
    float pos = static_cast<float>(axis == 0 ? padding().left : padding().top);
    // Extra size per unit of flexible weight; it stays 0 unless there is both surplus space and a
    // positive total weight.
    float itemFlexibleMultiplier = 0;
    const float surplusSpace = size - GetTotalPreferredSize(axis);
    if (surplusSpace > 0) {
        // With no flexible child the surplus stays outside the children and the whole block is
        // aligned. The padding is taken off the total first because GetStartOffset adds it again.
        // Otherwise the surplus is shared by weight: 100 left over and a total weight of 2 give 50
        // per unit.
        if (GetTotalFlexibleSize(axis) == 0)
            pos = GetStartOffset(axis, GetTotalPreferredSize(axis) - combinedPadding);
        else if (GetTotalFlexibleSize(axis) > 0)
            itemFlexibleMultiplier = surplusSpace / GetTotalFlexibleSize(axis);
    }
    // How far all children grow together from minimum to preferred. Size 150 between totals of 100
    // and 200 gives 0.5, so a child of 30 to 70 gets 50. Equal totals are skipped, as they would
    // divide by zero.
    float minMaxLerp = 0;
    if (GetTotalMinSize(axis) != GetTotalPreferredSize(axis))
        minMaxLerp = std::clamp((size - GetTotalMinSize(axis)) / (GetTotalPreferredSize(axis) - GetTotalMinSize(axis)),
                                0.0f, 1.0f);
    for (auto& ref : rectChildren_) {
        RectTransform* child = ref.get();
        if (!child) continue;
        float min, preferred, flexible;
        GetChildSizes(child, axis, min, preferred, flexible);
        float childSize = min + (preferred - min) * minMaxLerp;
        // A positive multiplier needs a size above the preferred total, where the interpolation
        // has reached its end, so flexible space comes on top of the preferred size.
        childSize += flexible * itemFlexibleMultiplier;
        if (controlSize) {
            SetChildAlongAxis(child, axis, pos, childSize);
        } else {
            const float offsetInCell = (childSize - child->sizeDelta()[axis]) * alignmentOnAxis;
            SetChildAlongAxis(child, axis, pos + offsetInCell);
        }
        // Advances by the reserved space and not by the child's own size, so an uncontrolled child
        // that is smaller or larger does not shift its neighbours.
        pos += childSize + spacing_;
    }
}

void HorizontalLayoutGroup::CalculateLayoutInputHorizontal() {
    // Must come first: it refills the child list that CalcAlongAxis measures and the other three
    // passes reuse.
    LayoutGroup::CalculateLayoutInputHorizontal();
    CalcAlongAxis(0, false);
}
void HorizontalLayoutGroup::CalculateLayoutInputVertical() { CalcAlongAxis(1, false); }
void HorizontalLayoutGroup::SetLayoutHorizontal() { SetChildrenAlongAxis(0, false); }
void HorizontalLayoutGroup::SetLayoutVertical() { SetChildrenAlongAxis(1, false); }

void VerticalLayoutGroup::CalculateLayoutInputHorizontal() {
    LayoutGroup::CalculateLayoutInputHorizontal();
    CalcAlongAxis(0, true);
}
void VerticalLayoutGroup::CalculateLayoutInputVertical() { CalcAlongAxis(1, true); }
void VerticalLayoutGroup::SetLayoutHorizontal() { SetChildrenAlongAxis(0, true); }
void VerticalLayoutGroup::SetLayoutVertical() { SetChildrenAlongAxis(1, true); }

// ---- GridLayoutGroup ----

void GridLayoutGroup::set_cellSize(Vector2 s) { SetProperty(cellSize_, Vector2{NonNegative(s.x), NonNegative(s.y)}); }
void GridLayoutGroup::set_spacing(Vector2 s) { SetProperty(spacing_, Vector2{Finite(s.x), Finite(s.y)}); }
// The count is used as a divisor and a modulus in the grid passes, so it must not fall below 1.
void GridLayoutGroup::set_constraintCount(int n) { SetProperty(constraintCount_, std::max(1, n)); }

// Number of cells that fit in the current rectangle along an axis, never less than 1 even when a
// single cell is too large. The result is only as current as the rectangle's size.
int GridLayoutGroup::CellsThatFit(int axis) const {
    RectTransform* self = rectTransform();
    const float size = self ? (axis == 0 ? self->rect().width : self->rect().height) : 0;
    const float step = cellSize_[axis] + spacing_[axis];
    // Cells that do not advance, because of zero size or a negative spacing that cancels it, would
    // all fit. INT_MAX stands for no limit, and SetCellsAlongAxis cuts it down to the number of
    // children.
    if (step <= 0) return INT_MAX;
    const float pad = static_cast<float>(axis == 0 ? padding().horizontal() : padding().vertical());
    // One spacing is added because n cells have only n - 1 gaps. Size 310, padding 20, cells of 90
    // and spacing 10 give 300.001 / 100, so 3; the 0.001 keeps an exact fit from being rounded
    // down to 2.
    return CountOf(std::floor((static_cast<double>(size) - pad + spacing_[axis] + 0.001) / step));
}

void GridLayoutGroup::CalculateLayoutInputHorizontal() {
    LayoutGroup::CalculateLayoutInputHorizontal();
    const int count = static_cast<int>(rectChildren_.size());
    int minColumns = 1, preferredColumns;
    if (constraint_ == Constraint::FixedColumnCount) {
        minColumns = preferredColumns = constraintCount_;
    } else if (constraint_ == Constraint::FixedRowCount) {
        // Columns needed to hold all children in the fixed number of rows: 7 children in 3 rows
        // need 3. Subtracting 0.001 keeps an exact quotient from being rounded up to one more.
        minColumns = preferredColumns = CountOf(std::ceil(count / static_cast<double>(constraintCount_) - 0.001));
    } else {
        // Without a constraint the grid can shrink to one column but prefers a roughly square
        // shape: 10 children ask for 4 columns.
        preferredColumns = CountOf(std::ceil(std::sqrt(static_cast<double>(count))));
    }
    const float pad = static_cast<float>(padding().horizontal());
    SetLayoutInputForAxis(pad + (cellSize_.x + spacing_.x) * minColumns - spacing_.x,
                          pad + (cellSize_.x + spacing_.x) * preferredColumns - spacing_.x, -1, 0);
}

// For a flexible grid the row count follows from the width, so the horizontal placement must be
// finished before this pass. An empty grid still reports one row, since CountOf never returns 0.
void GridLayoutGroup::CalculateLayoutInputVertical() {
    const int count = static_cast<int>(rectChildren_.size());
    int minRows;
    if (constraint_ == Constraint::FixedColumnCount)
        minRows = CountOf(std::ceil(count / static_cast<double>(constraintCount_) - 0.001));
    else if (constraint_ == Constraint::FixedRowCount)
        minRows = constraintCount_;
    else
        minRows = CountOf(std::ceil(count / static_cast<double>(CellsThatFit(0))));
    const float minSpace = padding().vertical() + (cellSize_.y + spacing_.y) * minRows - spacing_.y;
    SetLayoutInputForAxis(minSpace, minSpace, -1, 1);
}

// The horizontal pass only sizes the cells; the vertical pass sets both coordinates, because a
// cell's column can depend on how many rows fit the final height.
void GridLayoutGroup::SetCellsAlongAxis(int axis) {
    const int count = static_cast<int>(rectChildren_.size());
    if (axis == 0) {
        // Widths first: every cell is anchored to the top-left corner and takes the cell size.
        for (auto& ref : rectChildren_) {
            RectTransform* child = ref.get();
            if (!child) continue;
            child->set_anchorMin({0, 1});
            child->set_anchorMax({0, 1});
            child->set_sizeDelta(cellSize_);
        }
        return;
    }
    // With no children the clamps below would get an upper bound of 0 under a lower bound of 1,
    // which std::clamp does not allow.
    if (count == 0) return;
    int cellCountX = 1, cellCountY = 1;
    if (constraint_ == Constraint::FixedColumnCount) {
        cellCountX = constraintCount_;
        // Rounds up in integers: 7 children in 3 columns give 7 / 3 = 2 full rows and one more for
        // the remainder.
        if (count > cellCountX) cellCountY = count / cellCountX + (count % cellCountX > 0 ? 1 : 0);
    } else if (constraint_ == Constraint::FixedRowCount) {
        cellCountY = constraintCount_;
        if (count > cellCountY) cellCountX = count / cellCountY + (count % cellCountY > 0 ? 1 : 0);
    } else {
        cellCountX = CellsThatFit(0);
        cellCountY = CellsThatFit(1);
    }
    // The corner splits into two flags: an odd value fills from the right, and a value of 2 or
    // more fills from the bottom.
    const int cornerX = static_cast<int>(startCorner_) % 2;
    const int cornerY = static_cast<int>(startCorner_) / 2;
    int cellsPerMainAxis, actualCellCountX, actualCellCountY;
    if (startAxis_ == Axis::Horizontal) {
        cellsPerMainAxis = cellCountX;
        // The block to align counts only columns and rows in use. Two children where five columns
        // fit give a block two cells wide, so centring is not thrown off by empty cells.
        actualCellCountX = std::clamp(cellCountX, 1, count);
        actualCellCountY = std::clamp(cellCountY, 1, CountOf(std::ceil(count / static_cast<double>(cellsPerMainAxis))));
    } else {
        cellsPerMainAxis = cellCountY;
        actualCellCountY = std::clamp(cellCountY, 1, count);
        actualCellCountX = std::clamp(cellCountX, 1, CountOf(std::ceil(count / static_cast<double>(cellsPerMainAxis))));
    }
    const Vector2 requiredSpace{actualCellCountX * cellSize_.x + (actualCellCountX - 1) * spacing_.x,
                                actualCellCountY * cellSize_.y + (actualCellCountY - 1) * spacing_.y};
    const Vector2 startOffset{GetStartOffset(0, requiredSpace.x), GetStartOffset(1, requiredSpace.y)};
    for (int i = 0; i < count; ++i) {
        int positionX, positionY;
        if (startAxis_ == Axis::Horizontal) {
            // The main axis fills first: with 3 per row, child 4 lands in column 1 of row 1.
            positionX = i % cellsPerMainAxis;
            positionY = i / cellsPerMainAxis;
        } else {
            positionX = i / cellsPerMainAxis;
            positionY = i % cellsPerMainAxis;
        }
        // Mirrors the index within the used cells: in a block of 3 columns, column 0 becomes 2.
        if (cornerX == 1) positionX = actualCellCountX - 1 - positionX;
        if (cornerY == 1) positionY = actualCellCountY - 1 - positionY;
        RectTransform* child = rectChildren_[static_cast<size_t>(i)].get();
        // The cell index comes from the list position, so a child that has gone leaves its cell
        // empty and the others stay in place.
        if (!child) continue;
        SetChildAlongAxis(child, 0, startOffset.x + (cellSize_.x + spacing_.x) * positionX, cellSize_.x);
        SetChildAlongAxis(child, 1, startOffset.y + (cellSize_.y + spacing_.y) * positionY, cellSize_.y);
    }
}

// ---- ContentSizeFitter ----

void ContentSizeFitter::set_horizontalFit(FitMode m) {
    // A rejected or unchanged mode returns before SetDirty and so causes no rebuild.
    if (!LayoutSettingInRange(static_cast<int>(m), 2, "horizontalFit") || fit_[0] == m) return;
    fit_[0] = m;
    SetDirty();
}

void ContentSizeFitter::set_verticalFit(FitMode m) {
    if (!LayoutSettingInRange(static_cast<int>(m), 2, "verticalFit") || fit_[1] == m) return;
    fit_[1] = m;
    SetDirty();
}

void ContentSizeFitter::SetDirty() {
    if (!IsActive() || CanvasUpdateRegistry::IsRebuildingLayout()) return;
    LayoutRebuilder::MarkLayoutForRebuild(dynamic_cast<RectTransform*>(transform()));
}

// Sizes the rectangle to its own minimum or preferred size on one axis. An unconstrained axis is
// left untouched, so its size can be set elsewhere.
void ContentSizeFitter::HandleSelfFittingAlongAxis(int axis) {
    auto* rect = dynamic_cast<RectTransform*>(transform());
    if (!rect || fit_[axis] == FitMode::Unconstrained) return;
    const float size = fit_[axis] == FitMode::MinSize ? LayoutUtility::GetMinSize(rect, axis)
                                                       : LayoutUtility::GetPreferredSize(rect, axis);
    rect->SetSizeWithCurrentAnchors(axis == 0 ? RectTransform::Axis::Horizontal : RectTransform::Axis::Vertical,
                                    Finite(size));
}

// ---- registration ----

ENGINE_REGISTER_TYPE(LayoutGroup, "LayoutGroup") {
    type.Base<UIBehaviour>();
    // Settings are registered with their setters, so that a value written by name meets the same
    // range checks and clamps as one set from code.
    SetterField<RectOffset>(type, "padding", &LayoutGroup::padding, &LayoutGroup::set_padding);
    SetterField<TextAnchor>(type, "childAlignment", &LayoutGroup::childAlignment, &LayoutGroup::set_childAlignment);
    // The computed sizes are registered with getters alone, as they are results of the input
    // passes.
    type.Property("minWidth", &LayoutGroup::minWidth)
        .Property("preferredWidth", &LayoutGroup::preferredWidth)
        .Property("flexibleWidth", &LayoutGroup::flexibleWidth)
        .Property("minHeight", &LayoutGroup::minHeight)
        .Property("preferredHeight", &LayoutGroup::preferredHeight)
        .Property("flexibleHeight", &LayoutGroup::flexibleHeight)
        .Method("CalculateLayoutInputHorizontal", &LayoutGroup::CalculateLayoutInputHorizontal)
        .Method("CalculateLayoutInputVertical", &LayoutGroup::CalculateLayoutInputVertical)
        .Method("SetLayoutHorizontal", &LayoutGroup::SetLayoutHorizontal)
        .Method("SetLayoutVertical", &LayoutGroup::SetLayoutVertical);
}

ENGINE_REGISTER_TYPE(HorizontalOrVerticalLayoutGroup, "HorizontalOrVerticalLayoutGroup") {
    using G = HorizontalOrVerticalLayoutGroup;
    type.Base<LayoutGroup>();
    SetterField<float>(type, "spacing", &G::spacing, &G::set_spacing);
    SetterField<bool>(type, "childForceExpandWidth", &G::childForceExpandWidth, &G::set_childForceExpandWidth);
    SetterField<bool>(type, "childForceExpandHeight", &G::childForceExpandHeight, &G::set_childForceExpandHeight);
    SetterField<bool>(type, "childControlWidth", &G::childControlWidth, &G::set_childControlWidth);
    SetterField<bool>(type, "childControlHeight", &G::childControlHeight, &G::set_childControlHeight);
}

// The row and column types add no settings of their own; they differ only in the direction they
// pass to the shared base.
ENGINE_REGISTER_TYPE(HorizontalLayoutGroup, "HorizontalLayoutGroup") { type.Base<HorizontalOrVerticalLayoutGroup>(); }
ENGINE_REGISTER_TYPE(VerticalLayoutGroup, "VerticalLayoutGroup") { type.Base<HorizontalOrVerticalLayoutGroup>(); }

ENGINE_REGISTER_ENUM(GridLayoutGroup::Corner, "GridLayoutGroup.Corner") {
    using C = GridLayoutGroup::Corner;
    type.Value("UpperLeft", C::UpperLeft).Value("UpperRight", C::UpperRight).Value("LowerLeft", C::LowerLeft).Value("LowerRight", C::LowerRight);
}
// GridLayoutGroup::Axis has no names table: its class name would clash with RectTransform.Axis in
// the registry; scripts pass 0 (horizontal) or 1 (vertical).
ENGINE_REGISTER_ENUM(GridLayoutGroup::Constraint, "GridLayoutGroup.Constraint") {
    using C = GridLayoutGroup::Constraint;
    type.Value("Flexible", C::Flexible).Value("FixedColumnCount", C::FixedColumnCount).Value("FixedRowCount", C::FixedRowCount);
}

ENGINE_REGISTER_TYPE(GridLayoutGroup, "GridLayoutGroup") {
    using G = GridLayoutGroup;
    type.Base<LayoutGroup>();
    SetterField<G::Corner>(type, "startCorner", &G::startCorner, &G::set_startCorner);
    SetterField<G::Axis>(type, "startAxis", &G::startAxis, &G::set_startAxis);
    SetterField<Vector2>(type, "cellSize", &G::cellSize, &G::set_cellSize);
    SetterField<Vector2>(type, "spacing", &G::spacing, &G::set_spacing);
    SetterField<G::Constraint>(type, "constraint", &G::constraint, &G::set_constraint);
    SetterField<int>(type, "constraintCount", &G::constraintCount, &G::set_constraintCount);
}

ENGINE_REGISTER_ENUM(ContentSizeFitter::FitMode, "ContentSizeFitter.FitMode") {
    using F = ContentSizeFitter::FitMode;
    type.Value("Unconstrained", F::Unconstrained).Value("MinSize", F::MinSize).Value("PreferredSize", F::PreferredSize);
}

ENGINE_REGISTER_TYPE(ContentSizeFitter, "ContentSizeFitter") {
    using F = ContentSizeFitter;
    type.Base<UIBehaviour>();
    SetterField<F::FitMode>(type, "horizontalFit", &F::horizontalFit, &F::set_horizontalFit);
    SetterField<F::FitMode>(type, "verticalFit", &F::verticalFit, &F::set_verticalFit);
    type.Method("SetLayoutHorizontal", &F::SetLayoutHorizontal).Method("SetLayoutVertical", &F::SetLayoutVertical);
}

}  // namespace engine
