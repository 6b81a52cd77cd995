// Layout groups: components that place and size the child rectangles of their own rectangle (rows,
// columns, grids), and report the sizes they need as a layout element, so groups nest. They run in
// the canvas rebuild's layout step through the layout rebuilder; any change of their settings, of
// their rectangle or of their children queues a rebuild.
#pragma once

#include <vector>

#include "engine/math.h"
#include "engine/object.h"
#include "engine/ui/layout/layout_element.h"
#include "engine/ui/text/text_generator.h"
#include "engine/ui/ui_behaviour.h"

namespace engine {

class RectTransform;

// True when an enumeration value lies in 0..last; logs an error otherwise (scripts may pass any int).
bool LayoutSettingInRange(int value, int last, const char* what);

class LayoutGroup : public UIBehaviour, public ILayoutElement, public ILayoutGroup {
public:
    const RectOffset& padding() const { return padding_; }
    void set_padding(RectOffset p);
    TextAnchor childAlignment() const { return childAlignment_; }
    void set_childAlignment(TextAnchor a);

    RectTransform* rectTransform() const;
    // The children laid out: active rectangles that do not ignore layout, in sibling order; gathered
    // by CalculateLayoutInputHorizontal. Held by handle: a layout callback may destroy one.
    const std::vector<Ref<RectTransform>>& rectChildren() const { return rectChildren_; }

    void CalculateLayoutInputHorizontal() override;
    float minWidth() const override { return totalMin_[0]; }
    float preferredWidth() const override { return totalPreferred_[0]; }
    float flexibleWidth() const override { return totalFlexible_[0]; }
    float minHeight() const override { return totalMin_[1]; }
    float preferredHeight() const override { return totalPreferred_[1]; }
    float flexibleHeight() const override { return totalFlexible_[1]; }
    int layoutPriority() const override { return 0; }

    // Queues this group's layout (not while the layout step runs: the running pass applies it).
    void SetDirty();

    void OnEnable() override;
    void OnDisable() override;
    void OnRectTransformDimensionsChange() override;
    void OnTransformChildrenChanged() override;

protected:
    // 0 for the start, 0.5 for the centre, 1 for the end of the axis (y counts downwards).
    float GetAlignmentOnAxis(int axis) const;
    // Where content of `requiredSpaceWithoutPadding` starts on `axis` (from the left or top edge).
    float GetStartOffset(int axis, float requiredSpaceWithoutPadding) const;
    void SetLayoutInputForAxis(float totalMin, float totalPreferred, float totalFlexible, int axis);
    float GetTotalMinSize(int axis) const { return totalMin_[axis]; }
    float GetTotalPreferredSize(int axis) const { return totalPreferred_[axis]; }
    float GetTotalFlexibleSize(int axis) const { return totalFlexible_[axis]; }
    // Places a child `pos` from the start edge of `axis` with `size` along it.
    static void SetChildAlongAxis(RectTransform* rect, int axis, float pos, float size);
    // The same, keeping the child's size.
    static void SetChildAlongAxis(RectTransform* rect, int axis, float pos);
    // Changed settings queue a rebuild.
    template <class V>
    void SetProperty(V& field, V value) {
        if (field == value) return;
        field = value;
        SetDirty();
    }

    std::vector<Ref<RectTransform>> rectChildren_;

private:
    RectOffset padding_;
    TextAnchor childAlignment_ = TextAnchor::UpperLeft;
    float totalMin_[2] = {0, 0};
    float totalPreferred_[2] = {0, 0};
    float totalFlexible_[2] = {0, 0};
};

// A row or column: children one after another along the group's axis, spaced, each sized from its
// layout sizes when the group controls that axis, and stretched by their flexible share.
class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
public:
    float spacing() const { return spacing_; }
    void set_spacing(float s);
    bool childForceExpandWidth() const { return forceExpand_[0]; }
    void set_childForceExpandWidth(bool on) { SetProperty(forceExpand_[0], on); }
    bool childForceExpandHeight() const { return forceExpand_[1]; }
    void set_childForceExpandHeight(bool on) { SetProperty(forceExpand_[1], on); }
    bool childControlWidth() const { return control_[0]; }
    void set_childControlWidth(bool on) { SetProperty(control_[0], on); }
    bool childControlHeight() const { return control_[1]; }
    void set_childControlHeight(bool on) { SetProperty(control_[1], on); }

protected:
    void CalcAlongAxis(int axis, bool isVertical);
    void SetChildrenAlongAxis(int axis, bool isVertical);

private:
    void GetChildSizes(RectTransform* child, int axis, float& min, float& preferred, float& flexible) const;
    float spacing_ = 0;
    bool forceExpand_[2] = {true, true};
    bool control_[2] = {true, true};
};

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
public:
    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override;
    void SetLayoutHorizontal() override;
    void SetLayoutVertical() override;
};

class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
public:
    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override;
    void SetLayoutHorizontal() override;
    void SetLayoutVertical() override;
};

// Equal cells in rows and columns, filled from a start corner along a start axis; the columns or
// rows may be fixed in number, else as many fit as the rectangle allows.
class GridLayoutGroup : public LayoutGroup {
public:
    enum class Corner { UpperLeft = 0, UpperRight = 1, LowerLeft = 2, LowerRight = 3 };
    enum class Axis { Horizontal = 0, Vertical = 1 };
    enum class Constraint { Flexible = 0, FixedColumnCount = 1, FixedRowCount = 2 };

    Corner startCorner() const { return startCorner_; }
    void set_startCorner(Corner c) {
        if (LayoutSettingInRange(static_cast<int>(c), 3, "startCorner")) SetProperty(startCorner_, c);
    }
    Axis startAxis() const { return startAxis_; }
    void set_startAxis(Axis a) {
        if (LayoutSettingInRange(static_cast<int>(a), 1, "startAxis")) SetProperty(startAxis_, a);
    }
    // Not finite or negative components count as 0.
    Vector2 cellSize() const { return cellSize_; }
    void set_cellSize(Vector2 s);
    Vector2 spacing() const { return spacing_; }
    void set_spacing(Vector2 s);
    Constraint constraint() const { return constraint_; }
    void set_constraint(Constraint c) {
        if (LayoutSettingInRange(static_cast<int>(c), 2, "constraint")) SetProperty(constraint_, c);
    }
    // At least 1.
    int constraintCount() const { return constraintCount_; }
    void set_constraintCount(int n);

    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override;
    void SetLayoutHorizontal() override { SetCellsAlongAxis(0); }
    void SetLayoutVertical() override { SetCellsAlongAxis(1); }

private:
    void SetCellsAlongAxis(int axis);
    // How many cells of the grid's cell size fit along `axis` (at least 1).
    int CellsThatFit(int axis) const;

    Corner startCorner_ = Corner::UpperLeft;
    Axis startAxis_ = Axis::Horizontal;
    Vector2 cellSize_{100, 100};
    Vector2 spacing_{0, 0};
    Constraint constraint_ = Constraint::Flexible;
    int constraintCount_ = 2;
};

// Sizes its own rectangle on each axis from the layout sizes of its object's elements: not at all,
// to the minimum or to the preferred size.
class ContentSizeFitter : public UIBehaviour, public ILayoutSelfController {
public:
    enum class FitMode { Unconstrained = 0, MinSize = 1, PreferredSize = 2 };

    FitMode horizontalFit() const { return fit_[0]; }
    void set_horizontalFit(FitMode m);
    FitMode verticalFit() const { return fit_[1]; }
    void set_verticalFit(FitMode m);

    void SetLayoutHorizontal() override { HandleSelfFittingAlongAxis(0); }
    void SetLayoutVertical() override { HandleSelfFittingAlongAxis(1); }
    void SetDirty();

    void OnEnable() override { SetDirty(); }
    void OnDisable() override { SetDirty(); }
    void OnRectTransformDimensionsChange() override { SetDirty(); }

private:
    void HandleSelfFittingAlongAxis(int axis);
    FitMode fit_[2] = {FitMode::Unconstrained, FitMode::Unconstrained};
};

}  // namespace engine
