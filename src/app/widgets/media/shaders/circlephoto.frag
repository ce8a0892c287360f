#version 440
// A picture cut to the circle that fills the item, with an anti-aliased edge, read straight
// from the picture's own texture: no layer and no mask texture for each circle.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec2 itemSize;
    // The part of the picture that shows: cropped to fill, centred.
    vec2 cropScale;
    vec2 cropOffset;
};
layout(binding = 1) uniform sampler2D source;

void main() {
    vec2 p = qt_TexCoord0 * itemSize;
    float radius = min(itemSize.x, itemSize.y) * 0.5;
    float inside = clamp(radius - length(p - itemSize * 0.5) + 0.5, 0.0, 1.0);
    fragColor = texture(source, cropOffset + qt_TexCoord0 * cropScale) * inside * qt_Opacity;
}
