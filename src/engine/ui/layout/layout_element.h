// The layout interfaces: elements report their sizes, controllers set rectangles. The canvas
// rebuild asks elements bottom-up, then controllers top-down, first for widths, then for heights.
#pragma once

namespace engine {

struct ILayoutElement {
    virtual ~ILayoutElement() = default;
    virtual void CalculateLayoutInputHorizontal() = 0;
    virtual void CalculateLayoutInputVertical() = 0;
    virtual float minWidth() const = 0;
    virtual float preferredWidth() const = 0;
    virtual float flexibleWidth() const = 0;
    virtual float minHeight() const = 0;
    virtual float preferredHeight() const = 0;
    virtual float flexibleHeight() const = 0;
    virtual int layoutPriority() const = 0;
};

struct ILayoutController {
    virtual ~ILayoutController() = default;
    virtual void SetLayoutHorizontal() = 0;
    virtual void SetLayoutVertical() = 0;
};

// Lays out its children; a rebuild starts at the topmost group of a chain of groups.
struct ILayoutGroup : ILayoutController {};
// Sets its own rectangle; runs before the other controllers on its object.
struct ILayoutSelfController : ILayoutController {};

struct ILayoutIgnorer {
    virtual ~ILayoutIgnorer() = default;
    virtual bool ignoreLayout() const = 0;
};

}  // namespace engine
