// The text-mesh label: a text label whose laid-out characters stay reachable (character information
// with the index of each character's first vertex, and the mesh's vertex positions), so that
// callers can move characters in place and push only the positions back.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/ui/text_graphic.h"

namespace engine {

struct TMP_CharacterInfo {
    char32_t character = 0;
    int index = 0;        // in the decoded text
    bool isVisible = false;
    int vertexIndex = 0;  // the first of its four vertices
    int materialReferenceIndex = 0;
};

struct TMP_MeshInfo {
    std::vector<Vector3> vertices;
};

struct TMP_TextInfo {
    int characterCount = 0;
    std::vector<TMP_CharacterInfo> characterInfo;
    std::vector<TMP_MeshInfo> meshInfo{1};
};

// Centre and size of a box around vertex positions.
struct MeshBounds {
    Vector3 center;
    Vector3 size;
};

class TextMeshProUGUI : public TextGraphic {
public:
    float fontSize() const { return fontSize_; }
    void set_fontSize(float size);
    TextAnchor alignment() const { return alignment_; }
    void set_alignment(TextAnchor a);
    bool enableWordWrapping() const { return wrap_; }
    void set_enableWordWrapping(bool on);
    bool richText() const { return richText_; }
    void set_richText(bool on);

    // The characters and vertex positions of the last mesh; visible characters only, in text order.
    TMP_TextInfo& textInfo() { return textInfo_; }
    const TMP_TextInfo& textInfo() const { return textInfo_; }
    // The box around the mesh's vertices (zero when empty).
    MeshBounds bounds() const;
    // Pushes textInfo's vertex positions into the mesh, nothing else.
    void UpdateVertexData();
    // Rebuilds the mesh now.
    void ForceMeshUpdate();

protected:
    void OnPopulateMesh(VertexHelper& vh) override;
    void UpdateGeometry() override;

    TextGenerationSettings LayoutSettings(Vector2 extents) const override;

private:
    float fontSize_ = 36;
    TextAnchor alignment_ = TextAnchor::UpperLeft;
    bool wrap_ = true;
    bool richText_ = true;
    TMP_TextInfo textInfo_;
};

}  // namespace engine
