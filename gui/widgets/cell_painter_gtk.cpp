// SPDX-License-Identifier: MIT
// The cell painter over Pango and cairo, as GTK draws its own labels: one PangoLayout reused
// for every cell, the window's screen settings, and the pictures of line breaks as shapes whose
// drawing is ours. Texts made only of digits and the time's signs (row numbers and times, two
// of a row's three cells) are drawn from their glyphs, shaped once per font, without a layout.
#include <gtk/gtk.h>
#include <pango/pangocairo.h>
#include <wx/fontutil.h>
#include <wx/graphics.h>

#include <array>

#include "gui/widgets/cell_painter.h"

namespace {

struct Picture {
    const char* bytes;  // the code point in UTF-8
    const char* label;
};

// The pictures the display text holds for line breaks, and the pilcrow that trace files write
// for a line feed: a loaded row shows the same boxes as the live row did.
constexpr std::array<Picture, 7> kPictures = {{
    {"\xE2\x90\x80", "NUL"},
    {"\xE2\x90\x8A", "LF"},
    {"\xE2\x90\x8B", "VT"},
    {"\xE2\x90\x8C", "FF"},
    {"\xE2\x90\x8D", "CR"},
    {"\xE2\x90\xA4", "NL"},
    {"\xC2\xB6", "LF"},
}};

// The picture whose code point starts text at at, or -1.
int PictureAt(std::string_view text, size_t at) {
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    if (lead != 0xE2 && lead != 0xC2) return -1;
    for (size_t i = 0; i < kPictures.size(); ++i) {
        if (text.substr(at).starts_with(kPictures[i].bytes)) return static_cast<int>(i);
    }
    return -1;
}

bool continuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// The text up to its first characters beyond count: no cell shows more characters than it
// has pixels.
std::string_view FirstCharacters(std::string_view text, size_t count) {
    if (text.size() <= count) return text;
    size_t characters = 0;
    for (size_t at = 0; at < text.size(); ++at) {
        if (continuation(text[at])) continue;
        if (characters++ == count) return text.substr(0, at);
    }
    return text;
}

// The characters of row numbers and times.
constexpr std::string_view kNumberCharacters = "0123456789:.-";

bool IsNumberText(std::string_view text) {
    return !text.empty() && text.size() <= 32 &&
           text.find_first_not_of(kNumberCharacters) == std::string_view::npos;
}

}  // namespace

struct CellPainter::Impl {
    explicit Impl(wxWindow& window) : widget(static_cast<GtkWidget*>(window.GetHandle())) {
        context = gtk_widget_create_pango_context(widget);
        pango_context_set_base_dir(context, PANGO_DIRECTION_LTR);
        pango_cairo_context_set_shape_renderer(context, &Impl::DrawPicture, this, nullptr);
        layout = pango_layout_new(context);
        pango_layout_set_auto_dir(layout, FALSE);
        pango_layout_set_single_paragraph_mode(layout, TRUE);
        pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
        for (PangoLayout*& label : labels)
            label = pango_layout_new(context);
        SetFont(window.GetFont());
    }

    ~Impl() {
        if (numberFont != nullptr) g_object_unref(numberFont);
        pango_glyph_string_free(numberGlyphs);
        for (PangoLayout* label : labels)
            g_object_unref(label);
        g_object_unref(layout);
        g_object_unref(context);
        if (font != nullptr) pango_font_description_free(font);
    }

    void SetFont(const wxFont& wanted) {
        if (font != nullptr) pango_font_description_free(font);
        font = pango_font_description_copy(wanted.GetNativeFontInfo()->description);
        pango_layout_set_font_description(layout, font);

        pango_layout_set_attributes(layout, nullptr);
        hasAttributes = false;
        pango_layout_set_width(layout, -1);
        pango_layout_set_text(layout, "Xg", -1);
        PangoRectangle logical;
        pango_layout_get_pixel_extents(layout, nullptr, &logical);
        lineHeight = logical.height;
        ascent = PANGO_PIXELS(pango_layout_get_baseline(layout));
        ShapeNumbers();

        // The labels in a smaller bold face, so that two or three letters fit a box about as
        // wide as two characters of the text.
        PangoFontDescription* small = pango_font_description_copy(font);
        pango_font_description_set_weight(small, PANGO_WEIGHT_BOLD);
        const int size = pango_font_description_get_size(small);
        if (pango_font_description_get_size_is_absolute(small))
            pango_font_description_set_absolute_size(small, size * 0.68);
        else
            pango_font_description_set_size(small, static_cast<int>(size * 0.68));
        for (size_t i = 0; i < kPictures.size(); ++i) {
            pango_layout_set_font_description(labels[i], small);
            pango_layout_set_text(labels[i], kPictures[i].label, -1);
            PangoRectangle ink;
            pango_layout_get_pixel_extents(labels[i], &ink, nullptr);
            labelInk[i] = ink;
            pictureWidth[i] = ink.width + 6;
        }
        pango_font_description_free(small);
    }

    // The glyph and advance of each number character, from one shaping of them all; none
    // where the font shapes them as anything but one glyph each (then layouts draw them).
    void ShapeNumbers() {
        if (numberFont != nullptr) g_object_unref(numberFont);
        numberFont = nullptr;
        pango_layout_set_text(layout, kNumberCharacters.data(),
                              static_cast<int>(kNumberCharacters.size()));
        PangoLayoutLine* line = pango_layout_get_line_readonly(layout, 0);
        if (line == nullptr || line->runs == nullptr || line->runs->next != nullptr) return;
        const auto* run = static_cast<const PangoGlyphItem*>(line->runs->data);
        const PangoGlyphString* glyphs = run->glyphs;
        if (glyphs->num_glyphs != static_cast<int>(kNumberCharacters.size())) return;
        for (int i = 0; i < glyphs->num_glyphs; ++i) {
            if (glyphs->log_clusters[i] != i) return;
            numberGlyph[static_cast<unsigned char>(kNumberCharacters[static_cast<size_t>(i)])] =
                glyphs->glyphs[i];
        }
        numberFont = PANGO_FONT(g_object_ref(run->item->analysis.font));
    }

    // Draws a number text from its glyphs; false when it does not fit width (a layout then
    // cuts it) or the font gave no glyphs.
    bool DrawNumber(std::string_view text, int x, int y, int width, Align align) {
        if (numberFont == nullptr) return false;
        pango_glyph_string_set_size(numberGlyphs, static_cast<int>(text.size()));
        int total = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            PangoGlyphInfo& glyph = numberGlyphs->glyphs[i];
            glyph = numberGlyph[static_cast<unsigned char>(text[i])];
            numberGlyphs->log_clusters[i] = static_cast<int>(i);
            total += glyph.geometry.width;
        }
        if (total > width * PANGO_SCALE) return false;
        const double left =
            align == Align::kRight ? x + width - static_cast<double>(total) / PANGO_SCALE : x;
        cairo_move_to(cr, left, y + ascent);
        pango_cairo_show_glyph_string(cr, numberFont, numberGlyphs);
        return true;
    }

    // Sets the layout's text, with a shape for each picture in it, all of it italic or not.
    void SetText(std::string_view text, bool italic = false) {
        PangoAttrList* list = nullptr;
        if (italic) {
            list = pango_attr_list_new();
            pango_attr_list_insert(list, pango_attr_style_new(PANGO_STYLE_ITALIC));
        }
        for (size_t at = 0; at < text.size(); ++at) {
            const int picture = PictureAt(text, at);
            if (picture < 0) continue;
            if (list == nullptr) list = pango_attr_list_new();
            const int width = (pictureWidth[static_cast<size_t>(picture)] + 2) * PANGO_SCALE;
            PangoRectangle box = {0, -ascent * PANGO_SCALE, width, lineHeight * PANGO_SCALE};
            PangoAttribute* shape = pango_attr_shape_new_with_data(
                &box, &box, const_cast<Picture*>(&kPictures[static_cast<size_t>(picture)]), nullptr,
                nullptr);
            shape->start_index = static_cast<guint>(at);
            shape->end_index = static_cast<guint>(
                at + std::char_traits<char>::length(kPictures[static_cast<size_t>(picture)].bytes));
            pango_attr_list_insert(list, shape);
        }
        if (list != nullptr || hasAttributes) {
            pango_layout_set_attributes(layout, list);
            hasAttributes = list != nullptr;
            if (list != nullptr) pango_attr_list_unref(list);
        }
        pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
    }

    // Pango calls this with the current point at the shape's baseline, its left end.
    static void DrawPicture(cairo_t* cr, PangoAttrShape* shape, gboolean path, gpointer data) {
        if (path) return;
        const Impl& self = *static_cast<const Impl*>(data);
        const auto* picture = static_cast<const Picture*>(shape->data);
        const size_t index = static_cast<size_t>(picture - kPictures.data());
        double x = 0, baseline = 0;
        cairo_get_current_point(cr, &x, &baseline);
        const double top = baseline - self.ascent;
        const double width = self.pictureWidth[index];
        const double height = self.lineHeight;
        const PangoRectangle& ink = self.labelInk[index];
        const double boxTop = top + height / 2 - ink.height / 2.0 - 2;
        const double boxHeight = ink.height + 4;

        cairo_save(cr);
        const double r = self.colour.Red() / 255.0;
        const double g = self.colour.Green() / 255.0;
        const double b = self.colour.Blue() / 255.0;
        cairo_rectangle(cr, x + 1.5, boxTop + 0.5, width - 1, boxHeight);
        cairo_set_source_rgba(cr, r, g, b, 0.14);
        cairo_fill_preserve(cr);
        cairo_set_source_rgba(cr, r, g, b, 0.7);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        cairo_set_source_rgb(cr, r, g, b);
        cairo_move_to(cr, x + 1 + (width - ink.width) / 2 - ink.x, boxTop + 2 - ink.y);
        pango_cairo_show_layout(cr, self.labels[index]);
        cairo_restore(cr);
    }

    GtkWidget* widget;
    PangoContext* context = nullptr;
    PangoLayout* layout = nullptr;
    std::array<PangoLayout*, kPictures.size()> labels{};
    std::array<PangoRectangle, kPictures.size()> labelInk{};
    std::array<int, kPictures.size()> pictureWidth{};
    std::array<PangoGlyphInfo, 128> numberGlyph{};
    PangoFont* numberFont = nullptr;  // null: number texts go through the layout
    PangoGlyphString* numberGlyphs = pango_glyph_string_new();
    PangoFontDescription* font = nullptr;
    bool hasAttributes = false;
    int lineHeight = 0;
    int ascent = 0;
    cairo_t* cr = nullptr;
    wxColour colour;
};

CellPainter::CellPainter(wxWindow& window) : impl_(std::make_unique<Impl>(window)) {}

CellPainter::~CellPainter() = default;

void CellPainter::SetFont(const wxFont& font) {
    impl_->SetFont(font);
}

int CellPainter::LineHeight() const {
    return impl_->lineHeight;
}

int CellPainter::TextWidth(std::string_view utf8) {
    pango_layout_set_width(impl_->layout, -1);
    impl_->SetText(utf8);
    PangoRectangle logical;
    pango_layout_get_pixel_extents(impl_->layout, nullptr, &logical);
    return logical.width;
}

void CellPainter::Begin(wxDC& dc) {
    wxGraphicsContext* graphics = dc.GetGraphicsContext();
    impl_->cr = graphics != nullptr ? static_cast<cairo_t*>(graphics->GetNativeContext()) : nullptr;
    if (impl_->cr == nullptr) return;
    cairo_save(impl_->cr);
    pango_cairo_update_context(impl_->cr, impl_->context);
}

void CellPainter::End() {
    if (impl_->cr != nullptr) cairo_restore(impl_->cr);
    impl_->cr = nullptr;
}

void CellPainter::Fill(const wxRect& rect, const wxColour& colour) {
    cairo_t* cr = impl_->cr;
    if (cr == nullptr) return;
    cairo_set_source_rgb(cr, colour.Red() / 255.0, colour.Green() / 255.0, colour.Blue() / 255.0);
    cairo_rectangle(cr, rect.x, rect.y, rect.width, rect.height);
    cairo_fill(cr);
}

void CellPainter::DrawText(std::string_view utf8, int x, int y, int width, Align align,
                           const wxColour& colour, bool italic) {
    cairo_t* cr = impl_->cr;
    if (cr == nullptr || width <= 0 || utf8.empty()) return;
    impl_->colour = colour;
    cairo_set_source_rgb(cr, colour.Red() / 255.0, colour.Green() / 255.0, colour.Blue() / 255.0);
    if (!italic && IsNumberText(utf8) && impl_->DrawNumber(utf8, x, y, width, align)) return;
    pango_layout_set_width(impl_->layout, width * PANGO_SCALE);
    pango_layout_set_alignment(impl_->layout,
                               align == Align::kRight ? PANGO_ALIGN_RIGHT : PANGO_ALIGN_LEFT);
    impl_->SetText(FirstCharacters(utf8, static_cast<size_t>(width) + 1), italic);
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, impl_->layout);
}
