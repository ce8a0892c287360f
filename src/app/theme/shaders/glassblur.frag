#version 440
// The blur behind a glass panel and its rounded outline in one pass, drawn at a fraction of the
// panel's size: a 5x5 Gaussian of bilinear taps over the captured backdrop, cut to the panel's
// rounded rectangle with an anti-aliased edge.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec2 texelStep;
    vec2 itemSize;
    float cornerRadius;
    float spread;
};
layout(binding = 1) uniform sampler2D source;

float insideRoundedRect(vec2 p) {
    vec2 halfSize = itemSize * 0.5;
    vec2 q = abs(p - halfSize) - (halfSize - vec2(cornerRadius));
    float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - cornerRadius;
    return clamp(0.5 - d, 0.0, 1.0);
}

void main() {
    vec4 sum = vec4(0.0);
    float total = 0.0;
    for (int y = -2; y <= 2; ++y) {
        for (int x = -2; x <= 2; ++x) {
            float w = exp(-float(x * x + y * y) / 8.0);
            sum += texture(source, qt_TexCoord0 + vec2(x, y) * spread * texelStep) * w;
            total += w;
        }
    }
    fragColor = sum / total * insideRoundedRect(qt_TexCoord0 * itemSize) * qt_Opacity;
}
