#pragma once
// GLSL 300 es sources of the renderer's programs (internal to the renderer).

namespace hive::shaders {

// Lit meshes, one instance per bee / flower / hive. The world matrix comes as three
// rows per instance. For a translate-rotate-scale matrix M = R S the normal matrix is
// M S^-2, so the CPU sends 1 / scale^2 per axis and a vertex pays one extra multiply
// instead of an inverse (a third of the vertex cost on a software rasteriser).
inline const char* kMeshVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 iRow0;
layout(location = 4) in vec4 iRow1;
layout(location = 5) in vec4 iRow2;
layout(location = 6) in vec4 iColor;
layout(location = 7) in vec4 iNormalScaleEmission;  // xyz: 1 / scale^2, w: emission
uniform mat4 uViewProjection;
uniform vec3 uLightDirection;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
out vec4 vColor;
void main() {
    vec4 p = vec4(aPosition, 1.0);
    vec3 world = vec3(dot(iRow0, p), dot(iRow1, p), dot(iRow2, p));
    vec3 c0 = vec3(iRow0.x, iRow1.x, iRow2.x);
    vec3 c1 = vec3(iRow0.y, iRow1.y, iRow2.y);
    vec3 c2 = vec3(iRow0.z, iRow1.z, iRow2.z);
    vec3 n = mat3(c0, c1, c2) * (aNormal * iNormalScaleEmission.xyz);
    float len = length(n);
    n = len > 0.0 ? n / len : vec3(0.0, 1.0, 0.0);
    float diffuse = max(dot(n, -uLightDirection), 0.0);
    vec4 base = aColor * iColor;
    vec3 lit = base.rgb * (uAmbient + uLightColor * diffuse);
    vColor = vec4(mix(lit, base.rgb, clamp(iNormalScaleEmission.w, 0.0, 1.0)), base.a);
    gl_Position = uViewProjection * vec4(world, 1.0);
}
)";

// Crowds drawn as copies: the mesh laid out kCopiesPerDraw times in one buffer, each copy's
// vertices numbered by aCopy, its instance's fields read from a uniform block (five vec4s a
// copy, as the instanced stream has them). The rest is kMeshVertex's, line for line.
inline constexpr int kCopiesPerDraw = 192;  // 192 * 80 bytes fits the smallest uniform block
inline const char* kMeshCopiesVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in float aCopy;
layout(std140) uniform Instances { vec4 uInstances[960]; };
uniform mat4 uViewProjection;
uniform vec3 uLightDirection;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
out vec4 vColor;
void main() {
    int at = int(aCopy) * 5;
    vec4 iRow0 = uInstances[at], iRow1 = uInstances[at + 1], iRow2 = uInstances[at + 2];
    vec4 iColor = uInstances[at + 3], iNormalScaleEmission = uInstances[at + 4];
    vec4 p = vec4(aPosition, 1.0);
    vec3 world = vec3(dot(iRow0, p), dot(iRow1, p), dot(iRow2, p));
    vec3 c0 = vec3(iRow0.x, iRow1.x, iRow2.x);
    vec3 c1 = vec3(iRow0.y, iRow1.y, iRow2.y);
    vec3 c2 = vec3(iRow0.z, iRow1.z, iRow2.z);
    vec3 n = mat3(c0, c1, c2) * (aNormal * iNormalScaleEmission.xyz);
    float len = length(n);
    n = len > 0.0 ? n / len : vec3(0.0, 1.0, 0.0);
    float diffuse = max(dot(n, -uLightDirection), 0.0);
    vec4 base = aColor * iColor;
    vec3 lit = base.rgb * (uAmbient + uLightColor * diffuse);
    vColor = vec4(mix(lit, base.rgb, clamp(iNormalScaleEmission.w, 0.0, 1.0)), base.a);
    gl_Position = uViewProjection * vec4(world, 1.0);
}
)";

// A crowd of a model drawn traced, a part at a time: per copy one rectangle over where the
// part shows, facing the camera and in front of it, carrying the ray each pixel casts into the
// part's own space, where it is a sphere or a box one unit across (the camera is
// orthographic, so the rays are parallel and their depth runs with clip z). The fragment
// program meets the ray with the shape and lights the hit as the mesh program lights a vertex;
// the depth of the hit sorts the parts and the models. The instance fields are
// kMeshCopiesVertex's.
inline const char* kTracedVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;  // a corner of a square from -1 to 1
layout(location = 3) in float aCopy;
layout(std140) uniform Instances { vec4 uInstances[960]; };
uniform mat4 uViewProjection;
uniform mat4 uInverseViewProjection;
uniform vec4 uPart[3];  // the rows placing the unit shape in the model
uniform float uKind;    // 0: a sphere, 1: a box
out vec3 vOrigin;
out float vDepth;
flat out vec3 vDirection;
flat out vec3 vNormal0;
flat out vec3 vNormal1;
flat out vec3 vNormal2;
flat out vec4 vColor;
flat out float vEmission;
void main() {
    int at = int(aCopy) * 5;
    vec4 iRow0 = uInstances[at], iRow1 = uInstances[at + 1], iRow2 = uInstances[at + 2];
    mat3 instance = transpose(mat3(iRow0.xyz, iRow1.xyz, iRow2.xyz));
    mat3 part = transpose(mat3(uPart[0].xyz, uPart[1].xyz, uPart[2].xyz));
    mat3 linear = instance * part;
    vec3 offset = instance * vec3(uPart[0].w, uPart[1].w, uPart[2].w) + vec3(iRow0.w, iRow1.w, iRow2.w);
    vec4 centre = uViewProjection * vec4(offset, 1.0);
    // The shape's reach along each clip axis: an ellipsoid's is its row's length, a box's the
    // sum of its row's sizes.
    mat3 toClip = mat3(uViewProjection) * linear;
    vec3 r0 = vec3(toClip[0][0], toClip[1][0], toClip[2][0]);
    vec3 r1 = vec3(toClip[0][1], toClip[1][1], toClip[2][1]);
    vec3 r2 = vec3(toClip[0][2], toClip[1][2], toClip[2][2]);
    vec3 reach = 0.5 * (uKind < 0.5 ? vec3(length(r0), length(r1), length(r2))
                                     : vec3(dot(abs(r0), vec3(1.0)), dot(abs(r1), vec3(1.0)), dot(abs(r2), vec3(1.0))));
    vec4 clip = vec4(centre.xy + aPosition.xy * reach.xy, centre.z - reach.z, centre.w);
    mat3 back = inverse(linear);
    vec4 world = uInverseViewProjection * clip;
    vOrigin = back * (world.xyz / world.w - offset);
    vDirection = back * (uInverseViewProjection * vec4(0.0, 0.0, 1.0, 0.0)).xyz;
    vDepth = clip.z / clip.w;
    // A normal of the unit shape goes into the world by the inverse's transpose.
    vNormal0 = vec3(back[0][0], back[1][0], back[2][0]);
    vNormal1 = vec3(back[0][1], back[1][1], back[2][1]);
    vNormal2 = vec3(back[0][2], back[1][2], back[2][2]);
    vColor = uInstances[at + 3];
    vEmission = uInstances[at + 4].w;
    gl_Position = vec4(clip.xy, clamp(clip.z, -clip.w, clip.w), clip.w);
}
)";

inline const char* kTracedFragment = R"(#version 300 es
precision highp float;
uniform vec4 uTint;
uniform float uKind;
uniform vec3 uLightDirection;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
in vec3 vOrigin;
in float vDepth;
flat in vec3 vDirection;
flat in vec3 vNormal0;
flat in vec3 vNormal1;
flat in vec3 vNormal2;
flat in vec4 vColor;
flat in float vEmission;
out vec4 fragColor;
void main() {
    vec3 o = vOrigin, d = vDirection;
    float t;
    vec3 n;
    if (uKind < 0.5) {
        float dd = dot(d, d), od = dot(o, d);
        float disc = od * od - dd * (dot(o, o) - 0.25);
        if (disc < 0.0 || dd <= 0.0) discard;
        t = (-od - sqrt(disc)) / dd;
        n = o + t * d;
    } else {
        vec3 safe = vec3(abs(d.x) > 1e-20 ? d.x : 1e-20, abs(d.y) > 1e-20 ? d.y : 1e-20,
                         abs(d.z) > 1e-20 ? d.z : 1e-20);
        vec3 t0 = (vec3(-0.5) - o) / safe, t1 = (vec3(0.5) - o) / safe;
        vec3 lo = min(t0, t1), hi = max(t0, t1);
        t = max(max(lo.x, lo.y), lo.z);
        if (t > min(min(hi.x, hi.y), hi.z)) discard;
        n = t == lo.x   ? vec3(-sign(d.x), 0.0, 0.0)
            : t == lo.y ? vec3(0.0, -sign(d.y), 0.0)
                        : vec3(0.0, 0.0, -sign(d.z));
    }
    vec3 w = n.x * vNormal0 + n.y * vNormal1 + n.z * vNormal2;
    float len = length(w);
    w = len > 0.0 ? w / len : vec3(0.0, 1.0, 0.0);
    float diffuse = max(dot(w, -uLightDirection), 0.0);
    vec4 base = uTint * vColor;
    vec3 lit = base.rgb * (uAmbient + uLightColor * diffuse);
    fragColor = vec4(mix(lit, base.rgb, clamp(vEmission, 0.0, 1.0)), base.a);
    gl_FragDepth = clamp(0.5 * (vDepth + t) + 0.5, 0.0, 1.0);
}
)";

inline const char* kColorFragment = R"(#version 300 es
precision mediump float;
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
)";

// Ribbons: world positions with a colour, unlit. A ribbon lies in the very plane of the ground
// it is drawn on, so it is lifted a little toward the camera (uLift, in world units): along the
// view an orthographic picture does not move, and the ground can no longer win the depth test
// by rounding, at whatever size or zoom.
inline const char* kRibbonVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProjection;
uniform vec3 uLift;
out vec4 vColor;
void main() {
    vColor = aColor;
    gl_Position = uViewProjection * vec4(aPosition + uLift, 1.0);
}
)";

// Particles: camera-facing quads with a soft round edge.
inline const char* kParticleVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aCorner;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProjection;
out vec4 vColor;
out vec2 vCorner;
void main() {
    vColor = aColor;
    vCorner = aCorner;
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

inline const char* kParticleFragment = R"(#version 300 es
precision mediump float;
in vec4 vColor;
in vec2 vCorner;
out vec4 fragColor;
void main() {
    float d = length(vCorner);
    float a = 1.0 - smoothstep(0.6, 1.0, d);
    if (a <= 0.0) discard;
    fragColor = vec4(vColor.rgb, vColor.a * a);
}
)";

// Screen-space UI: pixels in, colour times texture out. Masks discard what is
// transparent in their sprite so the stencil takes the sprite's shape.
inline const char* kUiVertex = R"(#version 300 es
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreenSize;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = vec4(aPosition / uScreenSize * 2.0 - 1.0, 0.0, 1.0);
}
)";

inline const char* kUiFragment = R"(#version 300 es
precision mediump float;
uniform sampler2D uTexture;
uniform float uAlphaCutoff;
in vec2 vUv;
in vec4 vColor;
out vec4 fragColor;
void main() {
    vec4 c = vColor * texture(uTexture, vUv);
    if (c.a < uAlphaCutoff) discard;
    fragColor = c;
}
)";

// Full-screen passes: one triangle from gl_VertexID, no buffers.
inline const char* kFullscreenVertex = R"(#version 300 es
out vec2 vUv;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vUv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// A separable Gaussian: nine taps along uStep.
inline const char* kBlurFragment = R"(#version 300 es
precision mediump float;
uniform sampler2D uSource;
uniform vec2 uStep;
in vec2 vUv;
out vec4 fragColor;
void main() {
    const float w0 = 0.2270270270;
    const float w1 = 0.1945945946;
    const float w2 = 0.1216216216;
    const float w3 = 0.0540540541;
    const float w4 = 0.0162162162;
    vec4 c = texture(uSource, vUv) * w0;
    c += (texture(uSource, vUv + uStep) + texture(uSource, vUv - uStep)) * w1;
    c += (texture(uSource, vUv + 2.0 * uStep) + texture(uSource, vUv - 2.0 * uStep)) * w2;
    c += (texture(uSource, vUv + 3.0 * uStep) + texture(uSource, vUv - 3.0 * uStep)) * w3;
    c += (texture(uSource, vUv + 4.0 * uStep) + texture(uSource, vUv - 4.0 * uStep)) * w4;
    fragColor = c;
}
)";

inline const char* kCompositeFragment = R"(#version 300 es
precision mediump float;
uniform sampler2D uSource;
uniform float uBrightness;
in vec2 vUv;
out vec4 fragColor;
void main() {
    vec4 c = texture(uSource, vUv);
    fragColor = vec4(c.rgb * uBrightness, 1.0);
}
)";

}  // namespace hive::shaders
