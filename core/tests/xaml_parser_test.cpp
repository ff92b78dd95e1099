/*
 * Parses small XAML fragments and compares the resulting primitives, brushes and stroke styles
 * with expected values. A fragment goes through parse_xml_document, then its root goes to the
 * element, layer, resource or stroke reader under test. Brush tests first fill a dictionary and
 * pass it along, so that StaticResource references can be resolved against it. Canvas tests look
 * at how clips, transforms, layer names and dictionaries pass from a canvas to its children, and
 * the final ones at how dictionaries from other parts are found and merged.
 */
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/dwfx/xaml_document.hpp"
#include "core/dwfx/xaml_parser.hpp"
#include "core/dwfx/xaml_path_data.hpp"
#include "core/dwfx/xaml_xml.hpp"

namespace tavro::dwfx {
namespace {

// One parsed XAML fragment; root() is its root element.
class Fragment {
 public:
  // A failed parse is recorded and leaves document_ null. It is an EXPECT because a fatal gtest
  // assertion returns from its function and cannot be used in a constructor.
  explicit Fragment(const std::string& xml) {
    auto parsed = parse_xml_document(xml);
    EXPECT_TRUE(parsed.ok()) << xml;
    if (parsed) document_ = std::move(parsed.value());
  }
  // The node is a handle into document_, so it must not be used after the Fragment is gone. After
  // a failed parse it is a null node.
  pugi::xml_node root() const { return document_ ? document_->document_element() : pugi::xml_node(); }

 private:
  std::unique_ptr<pugi::xml_document> document_;
};

std::optional<Primitive> element(const std::string& xml, const BrushDictionary& resources = {},
                                 const ExternalDictionaries& external = {}) {
  // The temporary Fragment lives until the end of this expression, long enough for the parse to
  // read its nodes.
  return parse_xaml_element(Fragment(xml).root(), resources, external);
}

// Returns a reference into the given primitive, or to a static empty path after recording a
// failure, so a wrong type fails the test without a null access. When the argument is a temporary,
// the result must be copied or used within the same statement; that is why callers store a Path by
// value.
const Path& as_path(const std::optional<Primitive>& primitive) {
  static const Path none;
  const Path* path = primitive ? std::get_if<Path>(&primitive->base()) : nullptr;
  EXPECT_NE(path, nullptr);
  return path ? *path : none;
}

// The same contract as as_path, for groups. A stored copy owns its children, so they can be
// examined later.
const ClipGroup& as_group(const std::optional<Primitive>& primitive) {
  static const ClipGroup none;
  const ClipGroup* group = primitive ? std::get_if<ClipGroup>(&primitive->base()) : nullptr;
  EXPECT_NE(group, nullptr);
  return group ? *group : none;
}

// Components run red, green, blue, alpha from 0 to 1, while XAML colours put alpha first:
// "#FFFF0000" is kRed. kClear has alpha 0 and stands for a stroke without a usable colour.
const Color kRed{1, 0, 0, 1}, kGreen{0, 1, 0, 1}, kBlue{0, 0, 1, 1}, kClear{0, 0, 0, 0};

// Starts from an empty dictionary. The root element's name does not matter, so some tests use a
// plain <R>.
BrushDictionary dictionary_of(const std::string& xml) {
  BrushDictionary brushes;
  parse_resource_dictionary(Fragment(xml).root(), brushes);
  return brushes;
}

// The prefix is cut from the element but not from the name asked for, so asking for "x:Canvas"
// never matches. A dot belongs to the name: "Canvas.Resources" is neither "Canvas" nor
// "Resources".
TEST(XamlElementName, LocalNameAfterTheLastColonIsCompared) {
  const struct {
    const char* xml;
    const char* name;
    bool is;
  } cases[] = {
      {"<Canvas/>", "Canvas", true},
      {"<x:Canvas xmlns:x='u'/>", "Canvas", true},
      {"<x:Canvas xmlns:x='u'/>", "x:Canvas", false},
      {"<MyCanvas/>", "Canvas", false},
      {"<Canvas2/>", "Canvas", false},
      {"<Canvas/>", "Canvas.Resources", false},
      {"<Canvas.Resources/>", "Resources", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_element(Fragment(c.xml).root(), c.name), c.is) << c.xml << " " << c.name;
  // A text node has an empty name, and comparing names alone would match it with "". It must not
  // count as an element.
  EXPECT_FALSE(is_element(Fragment("<R>text</R>").root().first_child(), ""));
}

// A layer needs a Canvas whose Name or x:Name starts with "layer_" in exactly that case and has
// something after it. x:Name wins if it has the prefix; otherwise Name is still tried, as the
// x:Name="other" row shows. A non-empty Tag then replaces the name, but a Tag alone does not make
// a layer.
TEST(XamlLayerName, LayerCanvasesByNamePrefixAndTag) {
  const struct {
    const char* xml;
    std::optional<std::string> name;
  } cases[] = {
      {R"(<Canvas Name="layer_A" Tag="Doors"/>)", "Doors"},
      {R"(<Canvas Name="layer_A" Tag=""/>)", "A"},
      {R"(<Canvas Name="layer_Walls"/>)", "Walls"},
      {R"(<Canvas xmlns:x="urn:x" x:Name="layer_B"/>)", "B"},
      {R"(<Canvas xmlns:x="urn:x" Name="layer_A" x:Name="layer_B"/>)", "B"},
      {R"(<Canvas xmlns:x="urn:x" Name="layer_A" x:Name="other"/>)", "A"},
      {R"(<Canvas Name="layer_"/>)", {}},
      {R"(<Canvas Name="Layer_A"/>)", {}},
      {R"(<Canvas Tag="Doors"/>)", {}},
      {R"(<Path Name="layer_A"/>)", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(xaml_layer_name(Fragment(c.xml).root()), c.name) << c.xml;
}

// Visibility is trimmed but compared with case, so "  Hidden " hides the layer and "hidden" does
// not. Hidden layers keep their content, which is why each case expects two entries; the unknown
// element is left out.
TEST(XamlLayer, VisibilityAndContentInOrder) {
  const struct {
    const char* visibility;
    bool visible;
  } cases[] = {{"", true}, {R"(Visibility="Hidden")", false}, {R"(Visibility="  Hidden ")", false},
               {R"(Visibility="Collapsed")", false}, {R"(Visibility="hidden")", true},
               {R"(Visibility="Visible")", true}};
  for (const auto& c : cases) {
    const std::string xml = std::string("<Canvas Name=\"layer_A\" ") + c.visibility +
                            "><Path Data=\"M0,0 L1,1\"/><Glyphs OriginX=\"1\" OriginY=\"2\" UnicodeString=\"x\"/>"
                            "<Unknown/></Canvas>";
    const Fragment page(xml);
    const XamlLayer layer = parse_xaml_layer(page.root(), {}, {});
    EXPECT_EQ(layer.visible, c.visible) << xml;
    ASSERT_EQ(layer.content.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<Path>(layer.content[0].base()));
    EXPECT_TRUE(std::holds_alternative<Boxed<Text>>(layer.content[1].base()));
  }
}

TEST(XamlPath, StaticResourceToSolidAndGradientBrushes) {
  const BrushDictionary brushes = dictionary_of(R"(
    <ResourceDictionary xmlns:x="urn:x">
      <SolidColorBrush x:Key="red" Color="#FFFF0000"/>
      <LinearGradientBrush x:Key="fade" StartPoint="0,0" EndPoint="10,0">
        <LinearGradientBrush.GradientStops>
          <GradientStop Color="#FF0000FF" Offset="0"/><GradientStop Color="#FF00FF00" Offset="1"/>
        </LinearGradientBrush.GradientStops>
      </LinearGradientBrush>
    </ResourceDictionary>)");
  ASSERT_EQ(brushes.size(), 2u);

  // The reference is read loosely: outer blanks, letter case and the extra word after the key are
  // ignored, so this resolves to "red".
  const Path solid = as_path(element(R"(<Path Name="k" Data="M0,0 L5,5" Fill=" { staticresource  red extra } "
                                        Stroke="#FF00FF00"/>)", brushes));
  EXPECT_EQ(solid.fill, Paint(SolidPaint{kRed}));
  EXPECT_FALSE(solid.fill_gradient);
  EXPECT_EQ(solid.layer, "k");
  EXPECT_EQ(solid.stroke.color, kGreen);
  EXPECT_EQ(solid.commands.size(), 2u);

  const Path gradient = as_path(element(R"(<Path Data="M0,0 L5,5" Fill="{StaticResource fade}"/>)", brushes));
  // A gradient goes into fill_gradient and leaves fill empty, so code that reads just fill sees an
  // unfilled path.
  EXPECT_EQ(gradient.fill, Paint(NoPaint{}));
  ASSERT_TRUE(gradient.fill_gradient);
  const auto& linear = get_unboxed<LinearGradient>(*gradient.fill_gradient);
  EXPECT_EQ(linear.stops, (std::vector<GradientStop>{{kBlue, 0}, {kGreen, 1}}));
  EXPECT_EQ((std::array{linear.x1, linear.y1, linear.x2, linear.y2}), (std::array{0.0, 0.0, 10.0, 0.0}));
  // No MappingMode is given, and the default is absolute coordinates.
  EXPECT_TRUE(linear.user_space);

  // A missing key, or a brush path without data, falls back to the plain path: no fill.
  const Path missing = as_path(element(R"(<Path Data="M0,0 L5,5" Fill="{StaticResource nope}"/>)", brushes));
  EXPECT_EQ(missing.fill, Paint(NoPaint{}));
  EXPECT_FALSE(missing.fill_gradient);
  const Path empty = as_path(element(R"(<Path Data="" Fill="{StaticResource red}"/>)", brushes));
  EXPECT_EQ(empty.fill, Paint(NoPaint{}));
  EXPECT_TRUE(empty.commands.empty());
  // A missing Data attribute gives no primitive at all, unlike the empty Data above, which gives a
  // path without commands.
  EXPECT_FALSE(element(R"(<Path Fill="{StaticResource red}"/>)", brushes));
}

// The Fill attribute sets the solid colour, so the inline red brush loses to green, while the
// inline gradient is kept beside it.
TEST(XamlPath, ColourFillAndInlineGradientTogether) {
  const Path path = as_path(element(R"(
    <Path Data="M0,0 L1,1" Fill="#FF00FF00">
      <Path.Fill>
        <SolidColorBrush Color="#FFFF0000"/>
        <LinearGradientBrush StartPoint="0,0" EndPoint="1,1" MappingMode="RelativeToBoundingBox">
          <GradientStop Color="#FFFF0000" Offset="0"/><GradientStop Color="#FF0000FF"/>
        </LinearGradientBrush>
      </Path.Fill>
    </Path>)"));
  EXPECT_EQ(path.fill, Paint(SolidPaint{kGreen}));
  ASSERT_TRUE(path.fill_gradient);
  const auto& linear = get_unboxed<LinearGradient>(*path.fill_gradient);
  EXPECT_FALSE(linear.user_space);
  // A stop without an Offset gets 0, so both stops sit at the same place, in document order.
  EXPECT_EQ(linear.stops, (std::vector<GradientStop>{{kRed, 0}, {kBlue, 0}}));

  // Colour names are not resolved: "Red" counts as no fill, and the path itself remains.
  EXPECT_EQ(as_path(element(R"(<Path Data="M0,0" Fill="Red"/>)")).fill, Paint(NoPaint{}));
  EXPECT_FALSE(element(R"(<Path Fill="#FF00FF00"/>)"));
}

// Path data without a prefix means even-odd, and F1 switches to non-zero. The rule has to survive
// each route the data can take: a plain fill, a resource fill, the clip around an image brush and
// a canvas clip.
TEST(XamlPath, FillRuleOfPathsImageClipsAndCanvasClips) {
  EXPECT_EQ(as_path(element(R"(<Path Data="M0,0 L9,0 L9,9 Z M3,3 L6,3 L6,6 Z" Fill="#FF000000"/>)")).fill_rule,
            FillRule::EvenOdd);
  EXPECT_EQ(as_path(element(R"(<Path Data="F1 M0,0 L9,0 L9,9 Z" Fill="#FF000000"/>)")).fill_rule, FillRule::NonZero);
  const BrushDictionary brushes = dictionary_of(R"(<R><SolidColorBrush x:Key="b" Color="#FF0000FF"/></R>)");
  EXPECT_EQ(as_path(element(R"(<Path Data="F1 M0,0 L1,1" Fill="{StaticResource b}"/>)", brushes)).fill_rule,
            FillRule::NonZero);
  const ClipGroup image = as_group(element(R"(
    <Path Data="F1 M0,0 L10,0 L10,10 Z"><Path.Fill>
      <ImageBrush ImageSource="a.png" Viewport="0,0,10,10" ViewportUnits="Absolute"/>
    </Path.Fill></Path>)"));
  EXPECT_EQ(image.clip_rule, FillRule::NonZero);
  const ClipGroup canvas = as_group(element(R"(<Canvas Clip="M0,0 L5,0 L5,5 Z"><Path Data="M0,0 L1,1"/></Canvas>)"));
  EXPECT_EQ(canvas.clip_rule, FillRule::EvenOdd);
}

// Every property element reads like its attribute form.
TEST(XamlPropertyElements, ReadLikeTheirAttributes) {
  // Each pair must parse to equal primitives. In the geometry pair, "A 2,1 30 1 1 9,9" corresponds
  // to Size 2,1, RotationAngle 30, a large arc, a clockwise sweep and the end point 9,9, and the
  // F1 prefix corresponds to FillRule="NonZero".
  const struct {
    const char* attributes;
    const char* elements;
  } cases[] = {
      {R"(<Path Data="M0,0 L1,1" Fill="#FFFF0000" RenderTransform="2,0,0,2,5,5"/>)",
       R"(<Path Fill="#FFFF0000"><Path.RenderTransform><MatrixTransform Matrix="2,0,0,2,5,5"/></Path.RenderTransform>
            <Path.Data><PathGeometry Figures="M0,0 L1,1"/></Path.Data></Path>)"},
      {R"(<Path Data="M0,0 L1,1" Fill="#FF00FF00" Stroke="#FF0000FF" StrokeThickness="3"/>)",
       R"(<Path Data="M0,0 L1,1" StrokeThickness="3"><Path.Fill><SolidColorBrush Color="#FF00FF00"/></Path.Fill>
            <Path.Stroke><SolidColorBrush Color="#FF0000FF"/></Path.Stroke></Path>)"},
      {R"(<Path Data="F1 M0,0 L10,0 L10,10 Z M2,2 Q 3,3 4,2 C 5,5 6,6 7,2 A 2,1 30 1 1 9,9 Z"/>)",
       R"(<Path><Path.Data><PathGeometry FillRule="NonZero">
            <PathFigure StartPoint="0,0" IsClosed="true"><PolyLineSegment Points="10,0 10,10"/></PathFigure>
            <PathFigure StartPoint="2,2" IsClosed="true"><PolyQuadraticBezierSegment Points="3,3 4,2"/>
              <PolyBezierSegment Points="5,5 6,6 7,2"/>
              <ArcSegment Point="9,9" Size="2,1" RotationAngle="30" IsLargeArc="true" SweepDirection="Clockwise"/>
            </PathFigure></PathGeometry></Path.Data></Path>)"},
      {R"(<Canvas RenderTransform="1,0,0,1,4,5" Clip="M0,0 L3,0 L3,3 Z"><Path Data="M0,0 L1,1"/></Canvas>)",
       R"(<Canvas><Canvas.RenderTransform><MatrixTransform Matrix="1,0,0,1,4,5"/></Canvas.RenderTransform>
            <Canvas.Clip><PathGeometry Figures="M0,0 L3,0 L3,3 Z"/></Canvas.Clip><Path Data="M0,0 L1,1"/></Canvas>)"},
      {R"(<Glyphs OriginX="1" OriginY="2" UnicodeString="A" Fill="#FF0000FF" RenderTransform="2,0,0,2,0,0"/>)",
       R"(<Glyphs OriginX="1" OriginY="2" UnicodeString="A"><Glyphs.Fill><SolidColorBrush Color="#FF0000FF"/>
            </Glyphs.Fill><Glyphs.RenderTransform><MatrixTransform Matrix="2,0,0,2,0,0"/></Glyphs.RenderTransform>
          </Glyphs>)"},
      {R"(<Path Data="M0,0 L9,0 L9,9 Z"><Path.Fill><ImageBrush ImageSource="a.png" Viewport="0,0,9,9"
            Transform="1,0,0,1,3,4"/></Path.Fill></Path>)",
       R"(<Path Data="M0,0 L9,0 L9,9 Z"><Path.Fill><ImageBrush ImageSource="a.png" Viewport="0,0,9,9">
            <ImageBrush.Transform><MatrixTransform Matrix="1,0,0,1,3,4"/></ImageBrush.Transform>
          </ImageBrush></Path.Fill></Path>)"},
  };
  for (const auto& c : cases) {
    const auto expected = element(c.attributes);
    // Without this check two forms that both gave nothing would compare equal and pass.
    ASSERT_TRUE(expected) << c.attributes;
    EXPECT_EQ(element(c.elements), expected) << c.elements;
  }
  // Pins one result to fixed values, since the loop shows that the two forms agree but not that
  // they are right. A path has its transform applied by a group wrapped around it.
  const ClipGroup transformed = as_group(element(cases[0].attributes));
  EXPECT_EQ(transformed.matrix, (Matrix{2, 0, 0, 2, 5, 5}));
  EXPECT_EQ(std::get<Path>(transformed.children.at(0)).fill, Paint(SolidPaint{kRed}));
}

TEST(XamlGradient, RadialDefaultsAndStoplessBrushes) {
  const BrushDictionary brushes = dictionary_of(R"(
    <ResourceDictionary xmlns:x="urn:x">
      <RadialGradientBrush x:Key="r" Center="5,5" RadiusY="3" MappingMode="ABSOLUTE">
        <GradientStop Color="#FF0000FF" Offset="0.5"/>
      </RadialGradientBrush>
      <RadialGradientBrush x:Key="focus" Center="5,5" GradientOrigin="1,2" RadiusX="x">
        <GradientStop Color="#FF0000FF"/>
      </RadialGradientBrush>
      <LinearGradientBrush x:Key="nocolour" StartPoint="0,0" EndPoint="1,1"><GradientStop Offset="0"/></LinearGradientBrush>
      <LinearGradientBrush x:Key="noend" StartPoint="0,0"><GradientStop Color="#FF0000FF"/></LinearGradientBrush>
      <RadialGradientBrush x:Key="nocenter"><GradientStop Color="#FF0000FF"/></RadialGradientBrush>
    </ResourceDictionary>)");
  // Three of the five brushes are dropped: one has no stop with a colour, one has no EndPoint and
  // one has no Center.
  ASSERT_EQ(brushes.size(), 2u);
  const auto& r = get_unboxed<RadialGradient>(std::get<GradientBrush>(brushes.at("r")).paint);
  // The mapping mode is read in any case. The missing RadiusX becomes 1, RadiusY stays 3, and
  // without a GradientOrigin the focus falls on the centre, 5,5.
  EXPECT_EQ(r, (RadialGradient{{{kBlue, 0.5}}, 5, 5, 1, 3, 5, 5, true}));
  const auto& focus = get_unboxed<RadialGradient>(std::get<GradientBrush>(brushes.at("focus")).paint);
  // The unreadable RadiusX="x" falls back to 1 like the missing RadiusY, and GradientOrigin puts
  // the focus at 1,2.
  EXPECT_EQ(focus, (RadialGradient{{{kBlue, 0}}, 5, 5, 1, 1, 1, 2, true}));
}

// Without a Stroke the width is 0 whatever the thickness says, yet a resource reference, which
// gives no colour here, keeps its width of 2. A thickness of 0, a missing one and " 2" with its
// leading blank all give 0.5. The end cap counts only when no start cap is given: Triangle at the
// start yields Flat even with Round at the end. Joins are compared with case. The dash list skips
// empty and unreadable entries, so "2,,1 x 3" becomes 2, 1, 3.
TEST(XamlStroke, DefaultsCapsAndJoins) {
  const struct {
    const char* attributes;
    StrokeStyle style;
  } cases[] = {
      {R"(StrokeThickness="3")", {{}, kClear, 0, LineCap::Flat, LineJoin::Miter}},
      {R"(Stroke="#FF000000" StrokeThickness="0")", {{}, {0, 0, 0, 1}, 0.5, LineCap::Flat, LineJoin::Miter}},
      {R"(Stroke="#FF000000")", {{}, {0, 0, 0, 1}, 0.5, LineCap::Flat, LineJoin::Miter}},
      {R"(Stroke="#FF000000" StrokeThickness=" 2")", {{}, {0, 0, 0, 1}, 0.5, LineCap::Flat, LineJoin::Miter}},
      {R"(Stroke="{StaticResource s}" StrokeThickness="2")", {{}, kClear, 2, LineCap::Flat, LineJoin::Miter}},
      {R"(Stroke="#FF0000" StrokeStartLineCap="Triangle" StrokeEndLineCap="Round")",
       {{}, kRed, 0.5, LineCap::Flat, LineJoin::Miter}},
      {R"(Stroke="#FF0000" StrokeEndLineCap="Round" StrokeLineJoin="Bevel")",
       {{}, kRed, 0.5, LineCap::Round, LineJoin::Bevel}},
      {R"(Stroke="#FF0000" StrokeStartLineCap="Square" StrokeLineJoin="round")",
       {{}, kRed, 0.5, LineCap::Square, LineJoin::Miter}},
      {R"(Stroke="#FF0000" StrokeThickness="1.5" StrokeDashArray="2,,1 x 3" StrokeLineJoin="Round")",
       {{2, 1, 3}, kRed, 1.5, LineCap::Flat, LineJoin::Round}},
  };
  for (const auto& c : cases) {
    const std::string xml = std::string("<Path ") + c.attributes + "/>";
    EXPECT_EQ(parse_stroke_style(Fragment(xml).root()), c.style) << xml;
  }
}

TEST(XamlImageBrush, AbsoluteAndRelativeViewports) {
  // The data argument carries its own leading space, as it is joined straight onto "<Path"; an
  // empty string gives a path without Data.
  const auto brush_path = [](const std::string& brush, const std::string& data) {
    return element("<Path" + data + "><Path.Fill>" + brush + "</Path.Fill></Path>");
  };
  const ClipGroup absolute = as_group(brush_path(
      R"(<ImageBrush ImageSource="/img/a.png" Viewport="0,0,100,50" ViewportUnits="Absolute"/>)",
      R"( Data="M0,0 L100,0 L100,50 Z")"));
  ASSERT_EQ(absolute.children.size(), 1u);
  // Placed as XPS places it: the viewport through the brush's transform, here the identity.
  EXPECT_EQ(absolute.children[0], Primitive(Image{"/img/a.png", 0, 0, 100, 50, {}}));
  // The path's outline becomes the clip of a group whose single child is the image.
  EXPECT_EQ(absolute.clip, parse_path_data("M0,0 L100,0 L100,50 Z"));
  EXPECT_EQ(absolute.matrix, Matrix{});

  const ClipGroup relative = as_group(brush_path(
      R"(<ImageBrush ImageSource="b.png" Viewport="0,0,1,1" ViewportUnits="relativetoboundingbox"
                     Transform="2,0,0,3,7,8"/>)",
      R"( Data="M10,20 L110,20 L110,70 L10,70 Z" Stroke="#FF000000" Name="n")"));
  ASSERT_EQ(relative.children.size(), 1u);
  // The unit viewport is scaled to the bounds of the path: x from 10 to 110 and y from 20 to 70
  // give an image at 10,20 of size 100 x 50. The brush transform goes to the image unchanged.
  EXPECT_EQ(relative.children[0], Primitive(Image{"b.png", 10, 20, 100, 50, {2, 0, 0, 3, 7, 8}}));

  // This system's DWFx writer carries the image height in the transform; it comes back as written.
  const ClipGroup written = as_group(brush_path(
      R"(<ImageBrush ImageSource="/c.png" ViewportUnits="Absolute" Viewport="5,6,100,50" ViewboxUnits="Absolute"
                     Viewbox="0,0,100,50" Transform="1,0,0,-1,0,250" TileMode="None"/>)",
      R"( Data="M5,6 L105,6 L105,56 L5,56 Z")"));
  // The last matrix entry is the written offset plus the viewport height: 250 + 50 = 300. The
  // upright transform in the case above keeps its offset of 8.
  EXPECT_EQ(written.children.at(0), Primitive(Image{"/c.png", 5, 6, 100, 50, {1, 0, 0, -1, 0, 300}}));

  // Without data the image stands alone; without a viewport there is nothing.
  EXPECT_EQ(brush_path(R"(<ImageBrush ImageSource="c.png" Viewport="5 5 10 10"/>)", ""),
            Primitive(Image{"c.png", 5, 5, 10, 10, {}}));
  EXPECT_FALSE(brush_path(R"(<ImageBrush ImageSource="c.png"/>)", ""));
  EXPECT_FALSE(brush_path(R"(<ImageBrush Viewport="0,0,1,1"/>)", ""));
  // A brush that gives no image leaves the plain path.
  EXPECT_TRUE(std::holds_alternative<Path>(brush_path(R"(<ImageBrush ImageSource="c.png"/>)", R"( Data="M0,0")")->base()));

  const BrushDictionary brushes = dictionary_of(
      R"(<ResourceDictionary><ImageBrush Key="img" ImageSource="d.png" Viewport="0,0,4,2"/></ResourceDictionary>)");
  // An image brush from a dictionary gives an image even without Data, where a solid brush gives
  // nothing, because its viewport already says where to draw.
  EXPECT_EQ(element(R"(<Path Fill="{StaticResource img}"/>)", brushes),
            Primitive(Image{"d.png", 0, 0, 4, 2, {}}));
}

// Returns no text when the element is refused, so required and optional attributes can be told
// apart: the checks at the end expect nothing, the others a default.
TEST(XamlGlyphs, DefaultsAndFontReferences) {
  const auto text = [](const std::string& attributes) -> std::optional<Text> {
    const auto primitive = element("<Glyphs " + attributes + "/>");
    if (!primitive) return std::nullopt;
    return get_unboxed<Text>(primitive->base());
  };
  const auto plain = text(R"(OriginX="10" OriginY="20" UnicodeString="Porta")");
  ASSERT_TRUE(plain);
  EXPECT_EQ(*plain, (Text{"Porta", "Arial", {}, "", std::nullopt, 10, 20, 12, Color{0, 0, 0, 1}, 0, Matrix{}, {}}));

  const auto full = text(R"(OriginX="1" OriginY="2" UnicodeString="AB" FontRenderingEmSize="8"
      FontFamily="/Resources/Fonts/1.odttf" FontUri="/Resources/Fonts/1.odttf" Fill="#FFFF0000"
      Indices="36,58.5;37" RenderTransform="1,0,0,1,5,6" Name="k")");
  ASSERT_TRUE(full);
  // The family here is the path of an embedded font, not a usable name, so a list of fallback
  // families replaces it; the path itself is kept in font_uri. "Times.New" below is replaced as
  // well, for its dot, while an empty family stays empty.
  EXPECT_EQ(full->font_family, "Arial Narrow, Roboto Condensed, DejaVu Sans Condensed, sans-serif");
  EXPECT_EQ(full->font_uri, "/Resources/Fonts/1.odttf");
  EXPECT_EQ(full->font_size, 8);
  EXPECT_EQ(full->fill, kRed);
  // Each Indices entry is a glyph index with an optional advance after the comma. The second entry
  // has none and keeps its place as an empty value, so advances stay lined up with the glyphs.
  EXPECT_EQ(full->advances, (std::vector<std::optional<double>>{58.5, std::nullopt}));
  EXPECT_EQ(full->matrix, (Matrix{1, 0, 0, 1, 5, 6}));
  EXPECT_EQ(full->layer, "k");

  EXPECT_EQ(text(R"(OriginX="1" OriginY="2" UnicodeString="a" FontFamily="Times.New")")->font_family,
            "Arial Narrow, Roboto Condensed, DejaVu Sans Condensed, sans-serif");
  EXPECT_EQ(text(R"(OriginX="1" OriginY="2" UnicodeString="a" FontFamily="")")->font_family, "");
  EXPECT_EQ(text(R"(OriginX="1" OriginY="2" UnicodeString="a" Fill="{StaticResource b}")")->fill,
            (Color{0, 0, 0, 1}));
  EXPECT_EQ(text(R"(OriginX="1" OriginY="2" UnicodeString="a" FontRenderingEmSize="big")")->font_size, 12);
  // An empty or missing UnicodeString gives nothing, even when Indices names glyphs. Both origins
  // are required, and " 2" with a leading blank does not count as a number; a font size that
  // cannot be read merely falls back to 12.
  EXPECT_FALSE(text(R"(OriginX="1" OriginY="2" UnicodeString="")"));
  EXPECT_FALSE(text(R"(OriginX="1" OriginY="2" Indices="1;2")"));
  EXPECT_FALSE(text(R"(OriginX="1" UnicodeString="a")"));
  EXPECT_FALSE(text(R"(OriginX="1" OriginY=" 2" UnicodeString="a")"));
}

TEST(XamlImage, ImageElements) {
  EXPECT_EQ(element(R"(<Image X="1" Y="2" Width="3" Height="4" Source="a.png" RenderTransform="2,0,0,2,0,0"/>)"),
            Primitive(Image{"a.png", 1, 2, 3, 4, {2, 0, 0, 2, 0, 0}}));
  // The href attribute is recognised by its XLink namespace and not by its prefix. With another
  // namespace bound to the same prefix the image is kept, but its source is empty. Position and
  // size are required.
  EXPECT_EQ(element(R"(<Image xmlns:l="http://www.w3.org/1999/xlink" X="1" Y="2" Width="3" Height="4" l:href="b.png"/>)"),
            Primitive(Image{"b.png", 1, 2, 3, 4, {}}));
  EXPECT_EQ(element(R"(<Image xmlns:l="urn:other" X="1" Y="2" Width="3" Height="4" l:href="b.png"/>)"),
            Primitive(Image{"", 1, 2, 3, 4, {}}));
  EXPECT_FALSE(element(R"(<Image X="1" Y="2" Width="3" Source="a.png"/>)"));
}

TEST(XamlCanvas, ClipsMatricesAndEmptyCanvases) {
  const ClipGroup clipped = as_group(element(
      R"(<Canvas Clip="M0,0 L10,0 L10,10 Z" RenderTransform="1,0,0,1,5,5"><Path Data="M1,1 L2,2"/></Canvas>)"));
  EXPECT_EQ(clipped.clip, parse_path_data("M0,0 L10,0 L10,10 Z"));
  EXPECT_EQ(clipped.matrix, (Matrix{1, 0, 0, 1, 5, 5}));
  ASSERT_EQ(clipped.children.size(), 1u);

  // A clip that cannot be read is dropped and the canvas keeps its content, so a bad clip does not
  // hide anything.
  EXPECT_FALSE(as_group(element(R"(<Canvas Clip="junk"><Path Data="M1,1"/></Canvas>)")).clip);
  EXPECT_FALSE(element(R"(<Canvas Clip="M0,0 L1,1" Name="n"><Canvas.Resources/></Canvas>)"));
  // The path has no Data and gives nothing, which empties the inner canvas and then the outer one.
  // Being empty spreads upwards, so a group in the result has at least one child.
  EXPECT_FALSE(element(R"(<Canvas><Canvas><Path/></Canvas></Canvas>)"));
  EXPECT_FALSE(element(R"(<Canvas.Resources><Path Data="M0,0"/></Canvas.Resources>)"));
}

// A path or text takes its own Name first, then that of the nearest named canvas. The unnamed
// canvas passes "outer" on to its path instead of cutting it off.
TEST(XamlCanvas, NearestNamedCanvasGivesTheLayerKey) {
  const ClipGroup outer = as_group(element(R"(
    <Canvas Name="outer">
      <Path Data="M0,0"/>
      <Path Data="M0,0" Name="own"/>
      <Canvas Name="inner"><Glyphs OriginX="0" OriginY="0" UnicodeString="t"/></Canvas>
      <Canvas><Path Data="M0,0"/><Image X="0" Y="0" Width="1" Height="1"/></Canvas>
    </Canvas>)"));
  ASSERT_EQ(outer.children.size(), 4u);
  EXPECT_EQ(std::get<Path>(outer.children[0].base()).layer, "outer");
  EXPECT_EQ(std::get<Path>(outer.children[1].base()).layer, "own");
  EXPECT_EQ(get_unboxed<Text>(std::get<ClipGroup>(outer.children[2].base()).children[0].base()).layer, "inner");
  EXPECT_EQ(std::get<Path>(std::get<ClipGroup>(outer.children[3].base()).children[0].base()).layer, "outer");
}

// Walks through the scopes with the caller's "top" set to red. p3 sees green from the canvas
// around it, while p0 and p6, before and after that canvas, still get red. p2 uses the innermost
// "a", blue; p4 sits in a sibling and gets the outer red "a"; p5 lies outside both dictionaries
// and stays unfilled.
TEST(XamlCanvas, NestedCanvasesSeeOnlyTheirOwnAndEnclosingDictionaries) {
  const Fragment page(R"(
    <Canvas Name="layer_L" xmlns:x="urn:x">
      <Path Name="p0" Data="M0,0" Fill="{StaticResource top}"/>
      <Canvas>
        <Canvas.Resources><ResourceDictionary><SolidColorBrush x:Key="a" Color="#FFFF0000"/>
          <SolidColorBrush x:Key="top" Color="#FF00FF00"/></ResourceDictionary></Canvas.Resources>
        <Path Name="p1" Data="M0,0" Fill="{StaticResource a}"/>
        <Canvas>
          <Canvas.Resources><ResourceDictionary><SolidColorBrush x:Key="a" Color="#FF0000FF"/>
            </ResourceDictionary></Canvas.Resources>
          <Path Name="p2" Data="M0,0" Fill="{StaticResource a}"/>
          <Path Name="p3" Data="M0,0" Fill="{StaticResource top}"/>
        </Canvas>
        <Canvas><Path Name="p4" Data="M0,0" Fill="{StaticResource a}"/></Canvas>
      </Canvas>
      <Canvas><Path Name="p5" Data="M0,0" Fill="{StaticResource a}"/></Canvas>
      <Path Name="p6" Data="M0,0" Fill="{StaticResource top}"/>
    </Canvas>)");
  BrushDictionary resources;
  resources.emplace("top", SolidBrush{kRed});
  const BrushDictionary before = resources;
  const XamlLayer layer = parse_xaml_layer(page.root(), resources, {});
  // The inner dictionaries must be layered over the caller's and not merged into it, or "top"
  // would have turned green here.
  EXPECT_EQ(resources, before);

  std::map<std::string, Paint> fills;
  // An explicit stack visits groups at any depth. It does not keep document order, which is fine
  // because fills are stored by layer, and each path has a Name of its own that becomes that
  // layer.
  std::vector<const Primitive*> pending;
  for (const Primitive& p : layer.content) pending.push_back(&p);
  while (!pending.empty()) {
    const Primitive* p = pending.back();
    pending.pop_back();
    if (const auto* path = std::get_if<Path>(&p->base())) fills[*path->layer] = path->fill;
    if (const auto* group = std::get_if<ClipGroup>(&p->base())) {
      for (const Primitive& child : group->children) pending.push_back(&child);
    }
  }
  const std::map<std::string, Paint> expected = {
      {"p0", SolidPaint{kRed}},  {"p1", SolidPaint{kRed}},   {"p2", SolidPaint{kBlue}}, {"p3", SolidPaint{kGreen}},
      {"p4", SolidPaint{kRed}},  {"p5", NoPaint{}},           {"p6", SolidPaint{kRed}}};
  EXPECT_EQ(fills, expected);
}

// Key and x:Key share one set of names, so the green b1 replaces the red one before it. An empty
// key is a real key, but a brush without any key is dropped, as is one whose colour cannot be
// read. Brushes inside other elements are found too.
TEST(XamlResources, LastDeclarationWinsAndKeysInAnyNamespace) {
  const BrushDictionary brushes = dictionary_of(R"(
    <ResourceDictionary xmlns:x="urn:x">
      <SolidColorBrush x:Key="b1" Color="#FFFF0000"/>
      <SolidColorBrush Key="b1" Color="#FF00FF00"/>
      <SolidColorBrush x:Key="" Color="#FF0000FF"/>
      <SolidColorBrush x:Key="bad" Color="Red"/>
      <SolidColorBrush Color="#FF0000FF"/>
      <Other><SolidColorBrush x:Key="deep" Color="#FF0000FF"/></Other>
    </ResourceDictionary>)");
  const BrushDictionary expected = {
      {"b1", SolidBrush{kGreen}}, {"", SolidBrush{kBlue}}, {"deep", SolidBrush{kBlue}}};
  EXPECT_EQ(brushes, expected);
}

TEST(XamlResources, MergeFindsReferencedPartsThenInlineBrushesWin) {
  ExternalDictionaries external;
  // Two parts differ in folder and in the case of the file name, so that a loose lookup has two
  // candidates for "other.xaml".
  external["Documents/1/Resources/Dict.xaml"] = {{"a", SolidBrush{kRed}}, {"b", SolidBrush{kRed}}};
  external["Documents/1/Resources/Other.xaml"] = {{"o", SolidBrush{kBlue}}};
  external["Documents/2/Resources/other.xaml"] = {{"o", SolidBrush{kGreen}}};
  // Sizes include the "keep" entry: Dict.xaml adds a and b for 3, either Other.xaml adds o for 2,
  // and a source that is not found leaves 1. A relative path, a leading slash or different letter
  // case still finds the part.
  const struct {
    const char* source;
    std::size_t size;  // entries after merging into a dictionary holding one other key
  } cases[] = {
      {"Documents/1/Resources/Dict.xaml", 3},
      {"../Resources/dict.xaml", 3},
      {"/documents/1/resources/DICT.xaml", 3},
      {"Resources/other.xaml", 2},
      {"missing.xaml", 1},
  };
  for (const auto& c : cases) {
    BrushDictionary target = {{"keep", SolidBrush{kGreen}}};
    const std::string xml = std::string(R"(<Canvas.Resources><ResourceDictionary Source=")") + c.source +
                            R"("/></Canvas.Resources>)";
    merge_canvas_resources(Fragment(xml).root(), external, target);
    EXPECT_EQ(target.size(), c.size) << c.source;
  }
  // Exact name first; among lower-cased matches the first part by name.
  BrushDictionary target;
  merge_canvas_resources(Fragment(R"(<Canvas.Resources><ResourceDictionary Source="Resources/other.xaml"/>
                                     </Canvas.Resources>)").root(), external, target);
  // The source is spelled like the part under Documents/2, yet it is no exact part name, so both
  // parts match in lower case and the one under Documents/1 comes first, giving blue.
  EXPECT_EQ(target.at("o"), BrushResource(SolidBrush{kBlue}));

  target.clear();
  // The referenced part supplies red for both a and b, and the inline brush then turns a green.
  // The Source on an element that is not a ResourceDictionary is ignored, so no "o" appears.
  merge_canvas_resources(Fragment(R"(
    <Canvas.Resources xmlns:x="urn:x">
      <ResourceDictionary Source="../Resources/dict.xaml"><SolidColorBrush x:Key="a" Color="#FF00FF00"/></ResourceDictionary>
      <Other Source="Documents/1/Resources/Other.xaml"/>
    </Canvas.Resources>)").root(), external, target);
  const BrushDictionary expected = {{"a", SolidBrush{kGreen}}, {"b", SolidBrush{kRed}}};
  EXPECT_EQ(target, expected);
}

}  // namespace
}  // namespace tavro::dwfx
