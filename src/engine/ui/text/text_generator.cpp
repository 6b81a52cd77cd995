/*
 * Turns UTF-8 text into positioned quads. Parse resolves rich-text tags into a flat list of
 * elements, each with its own style; Run breaks that list into lines, measures them, drops those
 * that do not fit and, when asked to commit, places a quad for each visible element. Best fit and
 * the preferred-size queries call the same Run without committing, so measuring and drawing agree.
 * Glyphs are rendered at scaled pixel sizes and divided back by the scale, which keeps layout in
 * local units. Atlases are shared between generators, and uvs are filled in once all glyphs of the
 * text are rendered.
 */
#include "engine/ui/text/text_generator.h"

#include "engine/color_utility.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/utf8.h"

namespace engine {

namespace {

// One character or one quad tag. charIndex points into the decoded text, tags included, so it can
// run ahead of the element's own position in the list. Sizes are in local units, before scaling,
// and quadWidth is a multiple of quadSize.
struct Element {
    char32_t cp = 0;
    int charIndex = 0;
    int size = 0;
    bool italic = false;
    Color color;
    bool quad = false;
    float quadSize = 0, quadWidth = 1;
};

// A newline is not counted here, because Run ends the line on it before it asks about spaces.
bool IsSpace(char32_t c) { return c == U' ' || c == U'\t' || c == 0x3000 || c == 0xA0 || c == U'\r'; }

// Characters of scripts written without spaces can break before and after themselves.
bool IsWide(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x2FFFF);
}

// Gives one byte per code point, so tag names and values can be compared as plain strings. Other
// characters become '?', which matches no tag name.
std::string Narrow(const std::u32string& s) {
    std::string out;
    for (char32_t c : s) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
}

// The whole string has to be a number from 0 to 100000, so "12px" is refused. The upper bound also
// keeps the later cast to int in range.
bool ParseNumber(const std::string& s, float& out) {
    if (s.empty() || s.size() > 16) return false;
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    if (end != s.c_str() + s.size() || !std::isfinite(v) || v < 0 || v > 100000) return false;
    out = static_cast<float>(v);
    return true;
}

bool ParseColor(std::string s, Color& out) {
    // The length check keeps a lone quote character from serving as both the opening and the
    // closing one.
    if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front()) s = s.substr(1, s.size() - 2);
    return ColorUtility::TryParseHtmlString(s, out);
}

// Reads the attribute `name=value` out of a quad tag's body.
bool QuadAttribute(const std::string& body, const std::string& name, float& out) {
    std::size_t at = 0;
    while ((at = body.find(name + "=", at)) != std::string::npos) {
        // A match counts at the start or after a space, so a longer name that merely ends in this
        // one is passed over. For "quad size=20 width=2 /", asking for "size" reads up to the next
        // space and gives 20.
        if (at == 0 || body[at - 1] == ' ') {
            std::size_t start = at + name.size() + 1;
            std::size_t end = body.find_first_of(" /", start);
            std::string value = body.substr(start, end == std::string::npos ? std::string::npos : end - start);
            if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'')) value = value.substr(1, value.size() - 2);
            return ParseNumber(value, out);
        }
        at += name.size();
    }
    return false;
}

struct Style {
    int size;
    bool bold, italic;
    Color color;
};

// Splits the text into elements, consuming the tags it understands; anything else stays text.
std::vector<Element> Parse(const std::u32string& text, const TextGenerationSettings& settings, int baseSize) {
    std::vector<Element> out;
    out.reserve(text.size());
    // The bottom entry is the base style. pop leaves it in place, so stray closing tags do no harm
    // and stack.back() is valid throughout.
    std::vector<Style> stack{{baseSize, settings.fontStyle == FontStyle::Bold || settings.fontStyle == FontStyle::BoldAndItalic,
                              settings.fontStyle == FontStyle::Italic || settings.fontStyle == FontStyle::BoldAndItalic,
                              settings.color}};
    // Tags nest only so deep; past that they are consumed without keeping their style.
    constexpr std::size_t kMaxDepth = 64;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (settings.richText && c == U'<') {
            // Tags are short; a '<' without a '>' close by is text, which keeps scanning linear.
            std::size_t close = std::u32string::npos;
            for (std::size_t j = i + 1; j < text.size() && j - i < 256; ++j)
                if (text[j] == U'>') {
                    close = j;
                    break;
                }
            if (close != std::u32string::npos) {
                std::string tag = Narrow(text.substr(i + 1, close - i - 1));
                // A copy of the current style, so a tag changes one property and inherits the
                // others.
                Style top = stack.back();
                bool consumed = true;
                auto push = [&](Style s) {
                    if (stack.size() < kMaxDepth) stack.push_back(s);
                };
                auto pop = [&] {
                    if (stack.size() > 1) stack.pop_back();
                };
                float number = 0;
                Color color;
                if (tag == "b") {
                    top.bold = true;
                    push(top);
                } else if (tag == "i") {
                    top.italic = true;
                    // A closing tag removes the newest style without checking which tag opened it.
                    push(top);
                } else if (tag == "/b" || tag == "/i" || tag == "/size" || tag == "/color" || tag == "/material") {
                    pop();
                } else if (tag.rfind("size=", 0) == 0 && ParseNumber(tag.substr(5), number)) {
                    // The fraction is dropped, so 0.5 becomes 0 and is then raised to 1.
                    top.size = std::max(1, static_cast<int>(number));
                    push(top);
                } else if (tag.rfind("color=", 0) == 0 && ParseColor(tag.substr(6), color)) {
                    top.color = color;
                    push(top);
                } else if (tag.rfind("material=", 0) == 0) {
                    // Pushes an unchanged style so that the matching closing tag has an entry of
                    // its own to remove.
                    push(top);
                } else if (tag.rfind("quad", 0) == 0 && (tag.size() == 4 || tag[4] == ' ') && !tag.empty() && tag.back() == '/') {
                    Element e;
                    e.quad = true;
                    e.charIndex = static_cast<int>(i);
                    e.size = top.size;
                    e.color = top.color;
                    float v = 0;
                    // Without a size attribute the box takes the surrounding text size, and
                    // without a width it is square.
                    e.quadSize = QuadAttribute(tag, "size", v) ? v : static_cast<float>(top.size);
                    e.quadWidth = QuadAttribute(tag, "width", v) ? v : 1.0f;
                    out.push_back(e);
                } else {
                    consumed = false;
                }
                if (consumed) {
                    // Continues after the '>'. When the tag was not understood, the '<' falls
                    // through as an ordinary character and scanning resumes right behind it.
                    i = close;
                    continue;
                }
            }
        }
        Element e;
        e.cp = c;
        e.charIndex = static_cast<int>(i);
        e.size = stack.back().size;
        e.italic = stack.back().italic;
        e.color = stack.back().color;
        out.push_back(e);
    }
    return out;
}

}  // namespace

// The result of one Run. Without commit the three vectors stay empty and just the measurements are
// filled in.
struct TextGenerator::Layout {
    std::vector<TextQuad> quads;
    std::vector<UICharInfo> characters;
    std::vector<UILineInfo> lines;
    float widest = 0;
    float totalHeight = 0;
    bool fits = true;
    bool anyLine = false;
};

FontAtlas& TextGenerator::AtlasFor(const std::shared_ptr<FontFace>& face, int /*pixelSize*/) {
    static std::map<const FontFace*, std::unique_ptr<FontAtlas>> atlases;
    // Keyed by address, which stays unique because each atlas holds a shared_ptr to its face and
    // entries are not removed here. A null face gets an atlas of its own. The unique_ptr keeps
    // each atlas at a fixed address, so generators can store a pointer to it.
    auto& slot = atlases[face.get()];
    if (!slot) slot = std::make_unique<FontAtlas>(face);
    return *slot;
}

// Lays the text out at one base size; size tags keep their own sizes whatever that base is.
// Without commit it stops after measuring, though glyphs are still rendered into the atlas,
// because their advances come from GetGlyph.
bool TextGenerator::Run(std::string_view text, const TextGenerationSettings& settings, int fontSize, bool commit,
                        Layout& out) {
    std::shared_ptr<FontFace> face = settings.font ? settings.font : FontFace::Default();
    FontAtlas& atlas = AtlasFor(face, 0);
    // Lengths are divided by the scale below, so zero, negative and non-finite values fall back to
    // 1.
    float scale = std::isfinite(settings.scaleFactor) && settings.scaleFactor > 0 ? settings.scaleFactor : 1.0f;
    float spacing = std::isfinite(settings.lineSpacing) ? settings.lineSpacing : 1.0f;
    // Size 14 at scale 1.5 is rendered at 21 pixels, and dividing by 1.5 brings its metrics back
    // to local units.
    auto pixels = [&](int size) { return std::clamp(static_cast<int>(std::lround(static_cast<float>(size) * scale)), 1, 512); };

    std::u32string decoded = utf8::ToCodePoints(text);
    std::vector<Element> elements = Parse(decoded, settings, std::max(1, fontSize));
    float width = std::isfinite(settings.generationExtents.x) ? std::max(0.0f, settings.generationExtents.x) : 0.0f;
    float height = std::isfinite(settings.generationExtents.y) ? std::max(0.0f, settings.generationExtents.y) : 0.0f;
    bool wrap = settings.horizontalOverflow == HorizontalWrapMode::Wrap;

    auto advanceOf = [&](const Element& e) {
        if (e.quad) return e.quadSize * e.quadWidth;
        if (e.cp == U'\n') return 0.0f;
        return atlas.GetGlyph(e.cp, pixels(e.size)).advance / scale;
    };

    // Break into lines of element ranges.
    struct Line {
        std::size_t begin, end;  // elements [begin, end)
        float width;             // without trailing spaces
    };
    std::vector<Line> lines;
    std::size_t lineStart = 0;
    float pen = 0;
    std::size_t breakAt = SIZE_MAX;  // first element of the next line if the line breaks at the last opportunity
    auto trimmedWidth = [&](std::size_t b, std::size_t e) {
        float w = 0, kept = 0;
        for (std::size_t k = b; k < e; ++k) {
            w += advanceOf(elements[k]);
            // The width is taken at the last element that is not a space, so inner spaces count
            // and trailing ones do not.
            if (elements[k].quad || !IsSpace(elements[k].cp)) kept = w;
        }
        return kept;
    };
    for (std::size_t k = 0; k < elements.size(); ++k) {
        const Element& e = elements[k];
        if (!e.quad && e.cp == U'\n') {
            // The newline belongs to neither line. Text ending in one therefore gets a further,
            // empty line from the push after the loop.
            lines.push_back({lineStart, k, trimmedWidth(lineStart, k)});
            lineStart = k + 1;
            pen = 0;
            breakAt = SIZE_MAX;
            continue;
        }
        float adv = advanceOf(e);
        bool space = !e.quad && IsSpace(e.cp);
        // Spaces may hang over the edge without causing a break. Requiring k > lineStart leaves at
        // least one element on each wrapped line, so an element wider than the rectangle cannot
        // stall the loop, and the small tolerance absorbs rounding. A width of zero turns wrapping
        // off.
        if (wrap && width > 0 && !space && pen + adv > width + 1e-3f && k > lineStart) {
            // With no opportunity on this line, the word is split in front of the element that
            // does not fit.
            std::size_t next = breakAt != SIZE_MAX && breakAt > lineStart ? breakAt : k;
            // Wide characters and quads may start a line themselves, so nothing before them has to
            // move down.
            if (IsWide(e.cp) || e.quad) next = k;
            lines.push_back({lineStart, next, trimmedWidth(lineStart, next)});
            // Spaces at the break belong to neither line.
            while (next < elements.size() && !elements[next].quad && IsSpace(elements[next].cp)) ++next;
            lineStart = next;
            pen = 0;
            // Elements between the break and k move to the new line and are measured again. With
            // "ab cd", 10 units per character and width 45, 'd' would reach 50; the line breaks
            // before 'c' and pen restarts at 10.
            for (std::size_t j = lineStart; j < k; ++j) pen += advanceOf(elements[j]);
            breakAt = SIZE_MAX;
        }
        pen += adv;
        if (space) breakAt = k + 1;
        else if (IsWide(e.cp) || e.quad) breakAt = k + 1;
        // Allows a break between narrow text and a wide character that follows it without a space.
        if (k + 1 < elements.size() && IsWide(elements[k + 1].cp)) breakAt = k + 1;
    }
    // Pushed unconditionally, so lines is not empty even for empty text, which still gets the
    // height of one line.
    lines.push_back({lineStart, elements.size(), trimmedWidth(lineStart, elements.size())});

    // Line heights from the largest size on each line.
    struct Placed {
        float height, ascent;
    };
    std::vector<Placed> placed;
    placed.reserve(lines.size());
    float total = 0;
    for (const Line& line : lines) {
        // Starting from the base size gives empty lines a height and keeps smaller size tags from
        // shrinking a line.
        int size = std::max(1, fontSize);
        for (std::size_t k = line.begin; k < line.end; ++k) size = std::max(size, elements[k].size);
        FontMetrics m = atlas.Metrics(pixels(size));
        float lineHeight = m.lineHeight / scale;
        // Line spacing stretches the distance between lines but leaves the ascent alone, so the
        // first baseline does not move with it.
        placed.push_back({lineHeight * spacing, m.ascender / scale});
        total += lineHeight * spacing;
    }
    out.widest = 0;
    for (const Line& line : lines) out.widest = std::max(out.widest, line.width);

    std::size_t kept = lines.size();
    if (settings.verticalOverflow == VerticalWrapMode::Truncate) {
        float used = 0;
        kept = 0;
        while (kept < lines.size() && used + placed[kept].height <= height + 1e-3f) used += placed[kept++].height;
        if (kept < lines.size()) out.fits = false;
        total = used;
    }
    // A line can still be too wide after wrapping, for instance when one glyph is broader than the
    // rectangle. Without wrapping, width has no say in fits.
    if (out.widest > width + 1e-3f && wrap) out.fits = false;
    out.totalHeight = total;
    out.anyLine = kept > 0;
    if (!commit) return out.anyLine || elements.empty();

    // Puts the pivot at the origin: a width of 200 with pivot 0.5 runs from -100 to 100. y grows
    // upwards, so lines are laid from top to bottom by subtracting.
    float left = -settings.pivot.x * width, bottom = -settings.pivot.y * height;
    float right = left + width, top = bottom + height;
    int anchor = static_cast<int>(settings.textAnchor);
    // Relies on TextAnchor listing three columns per row: MiddleRight is 5, which gives column 2
    // and row 1.
    int column = anchor % 3, row = anchor / 3;
    float cursorTop = row == 0 ? top : row == 1 ? top - (height - total) * 0.5f : bottom + total;

    // Indexed by position in the decoded text, with one extra entry for the end. Entries for
    // newlines, dropped lines and the text of style tags keep their default values.
    out.characters.assign(decoded.size() + 1, UICharInfo{});
    std::vector<const GlyphInfo*> glyphOf;  // per quad; glyph records stay put when the atlas grows
    for (std::size_t li = 0; li < kept; ++li) {
        const Line& line = lines[li];
        // line.width leaves out trailing spaces, so centred and right-aligned text lines up by its
        // visible part.
        float x = column == 0 ? left : column == 1 ? left + (width - line.width) * 0.5f : right - line.width;
        float baseline = cursorTop - placed[li].ascent;
        // An empty last line has no element to refer to, so it reports the end of the decoded
        // text.
        out.lines.push_back({elements.empty() || line.begin >= elements.size() ? static_cast<int>(decoded.size())
                                                                             : elements[line.begin].charIndex,
                             placed[li].height, cursorTop});
        for (std::size_t k = line.begin; k < line.end; ++k) {
            const Element& e = elements[k];
            float adv = advanceOf(e);
            out.characters[static_cast<std::size_t>(e.charIndex)] = {{x, baseline}, adv};
            if (e.quad) {
                TextQuad q;
                q.isQuadTag = true;
                q.charIndex = e.charIndex;
                q.color = e.color;
                float w = e.quadSize * e.quadWidth, h = e.quadSize;
                q.corners[0] = {x, baseline + h};
                q.corners[1] = {x + w, baseline + h};
                q.corners[2] = {x + w, baseline};
                q.corners[3] = {x, baseline};
                out.quads.push_back(q);
                // A quad tag has no glyph, but the null entry keeps glyphOf in step with out.quads
                // for the uv pass.
                glyphOf.push_back(nullptr);
            } else if (!IsSpace(e.cp)) {
                const GlyphInfo& g = atlas.GetGlyph(e.cp, pixels(e.size));
                TextQuad q;
                q.charIndex = e.charIndex;
                q.color = e.color;
                // Bearings and bitmap sizes are in atlas pixels and are divided by the scale to
                // match x and baseline.
                float gx = x + static_cast<float>(g.bearingX) / scale;
                float gt = baseline + static_cast<float>(g.bearingY) / scale;
                float gw = static_cast<float>(g.width) / scale, gh = static_cast<float>(g.height) / scale;
                // Italics are made by sliding the top edge to the right: a glyph 10 units high
                // leans by 2 while its bottom edge stays put. The advance does not change.
                float shear = e.italic ? gh * 0.2f : 0.0f;
                q.corners[0] = {gx + shear, gt};
                q.corners[1] = {gx + gw + shear, gt};
                q.corners[2] = {gx + gw, gt - gh};
                q.corners[3] = {gx, gt - gh};
                out.quads.push_back(q);
                glyphOf.push_back(&g);
            }
            x += adv;
        }
        cursorTop -= placed[li].height;
    }
    // Uvs last: rendering later glyphs may have grown the atlas and moved earlier ones.
    for (std::size_t n = 0; n < out.quads.size(); ++n)
        if (glyphOf[n]) out.quads[n].uv = glyphOf[n]->uv;
    // The quads now hold copies of the uvs. If the shared atlas grows later, its own records are
    // updated but these copies are not.
    atlas_ = &atlas;
    return out.anyLine || elements.empty();
}

bool TextGenerator::Populate(std::string_view text, const TextGenerationSettings& settings) {
    int size = std::max(1, settings.fontSize);
    if (settings.resizeTextForBestFit) {
        int lo = std::max(1, settings.resizeTextMinSize), hi = std::max(lo, settings.resizeTextMaxSize);
        // The minimum is the answer if no probe fits, so the text is then laid out at that size
        // and may be truncated.
        size = lo;
        // Binary search for the largest size that fits, taking it that sizes below a fitting one
        // fit too. From 10 to 40 the first probe is 25; if it fits the next is 33, otherwise 17.
        // The settings' fontSize plays no part here.
        while (lo <= hi) {
            int mid = lo + (hi - lo) / 2;
            Layout probe;
            Run(text, settings, mid, false, probe);
            if (probe.fits) {
                size = mid;
                lo = mid + 1;
            } else {
                hi = mid - 1;
            }
        }
    }
    Layout layout;
    // The probes kept no quads, so the chosen size is run once more with commit on.
    bool ok = Run(text, settings, size, true, layout);
    quads_ = std::move(layout.quads);
    characters_ = std::move(layout.characters);
    lines_ = std::move(layout.lines);
    visible_ = static_cast<int>(quads_.size());
    fontSizeUsed_ = size;
    extents_ = {};
    if (!quads_.empty()) {
        // Seeded from a real corner, since starting at zero would stretch the bounds to include
        // the pivot.
        float minX = quads_[0].corners[0].x, maxX = minX, minY = quads_[0].corners[0].y, maxY = minY;
        for (const TextQuad& q : quads_)
            for (const Vector2& c : q.corners) {
                minX = std::min(minX, c.x);
                maxX = std::max(maxX, c.x);
                minY = std::min(minY, c.y);
                maxY = std::max(maxY, c.y);
            }
        extents_ = {minX, minY, maxX - minX, maxY - minY};
    }
    return ok;
}

float TextGenerator::GetPreferredWidth(std::string_view text, const TextGenerationSettings& settings) {
    TextGenerationSettings s = settings;
    // Turning wrapping off makes the result independent of the rectangle, leaving newlines as the
    // only line breaks. The size used is fontSize, even when best fit is on.
    s.horizontalOverflow = HorizontalWrapMode::Overflow;
    s.verticalOverflow = VerticalWrapMode::Overflow;
    Layout layout;
    Run(text, s, std::max(1, settings.fontSize), false, layout);
    return layout.widest;
}

float TextGenerator::GetPreferredHeight(std::string_view text, const TextGenerationSettings& settings) {
    TextGenerationSettings s = settings;
    // Truncation would limit the total to the current rectangle. Horizontal wrapping stays as set,
    // so the height depends on generationExtents.x, and with a width of zero the lines are not
    // wrapped.
    s.verticalOverflow = VerticalWrapMode::Overflow;
    Layout layout;
    Run(text, s, std::max(1, settings.fontSize), false, layout);
    return layout.totalHeight;
}

}  // namespace engine
