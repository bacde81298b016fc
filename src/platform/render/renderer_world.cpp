// The map: mesh instances grouped into instanced draws, the ribbons between the opaque and
// the blended meshes, and the particles as camera-facing quads.
#include <algorithm>
#include <cmath>

#include "platform/render/renderer_impl.h"
#include "platform/render/ribbon_geometry.h"

namespace hive {

using namespace render_detail;

MeshId Renderer::Impl::Simplest(MeshId mesh, float pixelsPerUnit) const {
    size_t id = static_cast<size_t>(mesh);
    // Chains are a few versions long; the bound keeps a loop of simpler meshes from hanging.
    for (int step = 0; step < 16; ++step) {
        const GpuMesh& m = meshes[id - 1];
        if (!m.simpler || !(m.simplerError * pixelsPerUnit <= outlinePixels) || !meshes[m.simpler - 1].vao)
            break;
        id = m.simpler;
    }
    return static_cast<MeshId>(id);
}

void Renderer::Impl::DrawMeshes(const RenderFrame& frame, const glm::mat4& viewProjection, glm::ivec2 size,
                                bool frontIsCcw) {
    // A world unit on screen, in pixels: the orthographic camera shows every unit alike.
    const float pixelsPerUnit =
        std::max(glm::length(glm::vec3(viewProjection[0][0], viewProjection[1][0], viewProjection[2][0])) *
                     0.5f * static_cast<float>(size.x),
                 glm::length(glm::vec3(viewProjection[0][1], viewProjection[1][1], viewProjection[2][1])) *
                     0.5f * static_cast<float>(size.y));
    // Traced squares need parallel rays: an orthographic camera's (no perspective row).
    const bool tracing = tracedPixels > 0.0f && viewProjection[0][3] == 0.0f &&
                         viewProjection[1][3] == 0.0f && viewProjection[2][3] == 0.0f &&
                         viewProjection[3][3] == 1.0f;
    // Opaque first, grouped by the mesh drawn, keeping the submission order within a group.
    order.clear();
    drawn.resize(frame.meshes.size());
    for (uint32_t i = 0; i < frame.meshes.size(); ++i) {
        const MeshInstance& m = frame.meshes[i];
        size_t id = static_cast<size_t>(m.mesh);
        if (id == 0 || id > meshes.size() || !meshes[id - 1].vao) continue;
        order.push_back(i);
        drawn[i] = m.mesh;
        const GpuMesh& gm = meshes[id - 1];
        if (!gm.simpler && !(tracing && gm.traced)) continue;
        // Small on screen, a simpler version shows the same picture with fewer triangles.
        const float scale = std::max({glm::length(glm::vec3(m.world[0])), glm::length(glm::vec3(m.world[1])),
                                      glm::length(glm::vec3(m.world[2]))});
        if (!std::isfinite(scale)) continue;
        if (tracing && gm.traced) {
            // Smaller still, its true shapes traced, a square a part: a matrix that flattens the
            // model has no ray into it and keeps its triangles.
            const GpuMesh& t = meshes[gm.traced - 1];
            const float det = glm::determinant(glm::mat3(m.world));
            if (t.isTraced && t.vao && scale * t.tracedRadius * pixelsPerUnit <= tracedPixels &&
                std::abs(det) > 1e-6f * scale * scale * scale) {
                drawn[i] = static_cast<MeshId>(gm.traced);
                continue;
            }
        }
        drawn[i] = Simplest(m.mesh, scale * pixelsPerUnit);
    }
    auto transparent = [&](uint32_t i) { return frame.meshes[i].material.color.w < 0.999f; };
    // Ties go by submission index, which keeps the order of a stable sort without its buffer
    // (an allocation every frame).
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        bool ta = transparent(a), tb = transparent(b);
        if (ta != tb) return !ta;
        if (drawn[a] != drawn[b]) return drawn[a] < drawn[b];
        return a < b;
    });
    instanceData.resize(order.size() * kInstanceFloats);
    float* out = instanceData.data();
    for (uint32_t i : order) {
        const MeshInstance& m = frame.meshes[i];
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 4; ++col) *out++ = m.world[col][row];
        *out++ = m.material.color.x;
        *out++ = m.material.color.y;
        *out++ = m.material.color.z;
        *out++ = m.material.color.w;
        for (int axis = 0; axis < 3; ++axis) {
            float scale = glm::length(glm::vec3(m.world[axis]));
            scale = std::isfinite(scale) ? std::max(scale, 1e-6f) : 1.0f;
            *out++ = 1.0f / (scale * scale);
        }
        *out++ = m.material.emission;
    }

    // Ribbons sit between the opaque and the transparent meshes: on the ground, under water.
    size_t firstTransparent = order.size();
    for (size_t k = 0; k < order.size(); ++k)
        if (transparent(order[k])) {
            firstTransparent = k;
            break;
        }

    // Groups of one drawn mesh, never across the opaque and the blended ones.
    groups.clear();
    copyData.clear();
    GroupInstances(0, firstTransparent);
    const size_t firstTransparentGroup = groups.size();
    GroupInstances(firstTransparent, order.size());
    if (!order.empty()) {
        Upload(GL_ARRAY_BUFFER, instanceVbo, instanceCapacity, instanceData.data(),
               instanceData.size() * sizeof(float));
    }
    if (!copyData.empty())
        Upload(GL_UNIFORM_BUFFER, copiesUbo, copiesCapacity, copyData.data(),
               copyData.size() * sizeof(float));

    glm::vec3 light = frame.light.direction;
    const float lightLength = glm::length(light);
    light =
        lightLength > 0.0f && std::isfinite(lightLength) ? light / lightLength : glm::vec3(0.0f, -1.0f, 0.0f);
    for (const Program* p : {&meshProgram, &meshCopiesProgram, &tracedProgram}) {
        if (!p->id) continue;
        glUseProgram(p->id);
        glUniformMatrix4fv(p->viewProjection, 1, GL_FALSE, &viewProjection[0][0]);
        glUniform3fv(p->lightDirection, 1, &light[0]);
        glUniform3fv(p->lightColor, 1, &frame.light.color[0]);
        glUniform3fv(p->ambient, 1, &frame.light.ambient[0]);
    }
    if (tracing) {
        const glm::mat4 inverse = glm::inverse(viewProjection);
        glUseProgram(tracedProgram.id);
        glUniformMatrix4fv(tracedProgram.inverseViewProjection, 1, GL_FALSE, &inverse[0][0]);
    }
    auto drawRange = [&](size_t from, size_t to) {
        if (from >= to) return;
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glFrontFace(frontIsCcw ? GL_CCW : GL_CW);
        GLuint program = 0;
        for (size_t g = from; g < to; ++g) {
            const MeshGroup& group = groups[g];
            const GpuMesh& gm = meshes[static_cast<size_t>(group.mesh) - 1];
            const GLuint wanted = gm.isTraced             ? tracedProgram.id
                                  : group.firstChunk >= 0 ? meshCopiesProgram.id
                                                          : meshProgram.id;
            if (wanted != program) glUseProgram(program = wanted);
            ++stats.meshBatches;
            stats.meshVertices += static_cast<int64_t>(gm.indexCount) * static_cast<int64_t>(group.count);
            if (gm.isTraced) {
                // A part at a time, its square facing the camera whichever way the model is
                // turned or mirrored.
                if (group.firstChunk < 0) continue;
                glDisable(GL_CULL_FACE);
                for (size_t p = 0; p + 5 <= gm.tracedParts.size(); p += 5) {
                    glUniform4fv(tracedProgram.part, 3, &gm.tracedParts[p][0]);
                    glUniform4fv(tracedProgram.tint, 1, &gm.tracedParts[p + 3][0]);
                    glUniform1f(tracedProgram.kind, gm.tracedParts[p + 4].x);
                    DrawCopies(group);
                }
                glEnable(GL_CULL_FACE);
                stats.meshVertices += static_cast<int64_t>(gm.indexCount) *
                                      static_cast<int64_t>(group.count) *
                                      static_cast<int64_t>(gm.tracedParts.size() / 5 - 1);
                stats.tracedInstances += static_cast<int>(group.count);
                continue;
            }
            if (group.firstChunk >= 0) {
                DrawCopies(group);
                continue;
            }
            glBindVertexArray(gm.vao);
            glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
            const char* base = reinterpret_cast<const char*>(group.first * kInstanceStride);
            for (GLuint a = 0; a < 3; ++a)
                glVertexAttribPointer(3 + a, 4, GL_FLOAT, GL_FALSE, kInstanceStride,
                                      base + a * 4 * sizeof(float));
            glVertexAttribPointer(6, 4, GL_FLOAT, GL_FALSE, kInstanceStride, base + 12 * sizeof(float));
            glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, kInstanceStride, base + 16 * sizeof(float));
            gl::DrawElementsInstanced(GL_TRIANGLES, gm.indexCount, GL_UNSIGNED_INT, nullptr,
                                      static_cast<GLsizei>(group.count));
        }
        glDisable(GL_CULL_FACE);
    };
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    drawRange(0, firstTransparentGroup);

    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    DrawRibbons(frame, viewProjection);
    drawRange(firstTransparentGroup, groups.size());
    glDepthMask(GL_TRUE);
    stats.meshInstances = static_cast<int>(order.size());
}

void Renderer::Impl::DrawRibbons(const RenderFrame& frame, const glm::mat4& viewProjection) {
    ribbonVertices.clear();
    glm::vec3 forward = frame.camera.Forward();
    for (const Ribbon& ribbon : frame.ribbons) {
        if (static_cast<size_t>(ribbon.firstPoint) + ribbon.pointCount > frame.ribbonPoints.size()) continue;
        BuildRibbonTriangles(ribbon, frame.ribbonPoints.data() + ribbon.firstPoint, forward, ribbonVertices);
    }
    stats.ribbonSegments = static_cast<int>(ribbonVertices.size() / 6);
    if (ribbonVertices.empty()) return;
    Upload(GL_ARRAY_BUFFER, ribbonVbo, ribbonCapacity, ribbonVertices.data(),
           ribbonVertices.size() * sizeof(ColorVertex));
    glUseProgram(ribbonProgram.id);
    glUniformMatrix4fv(ribbonProgram.viewProjection, 1, GL_FALSE, &viewProjection[0][0]);
    // A twentieth of a unit: hundreds of depth steps over any clip range a scene sets, and far
    // below anything a player could see stand between a line and the ground.
    const float along = glm::length(forward);
    const glm::vec3 lift = along > 0.0f && std::isfinite(along) ? -0.05f / along * forward : glm::vec3(0.0f);
    glUniform3fv(ribbonProgram.lift, 1, &lift[0]);
    glBindVertexArray(ribbonVao);
    gl::DrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(ribbonVertices.size()));
}

void Renderer::Impl::DrawParticles(const RenderFrame& frame, const glm::mat4& viewProjection) {
    particleVertices.clear();
    glm::quat q = glm::normalize(frame.camera.rotation);
    glm::vec3 right = q * glm::vec3(1.0f, 0.0f, 0.0f), up = q * glm::vec3(0.0f, 1.0f, 0.0f);
    for (const ParticleSprite& p : frame.particles) {
        if (!(p.size > 0.0f) || p.color.w <= 0.0f) continue;
        float h = 0.5f * p.size;
        glm::vec2 corners[6] = {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}};
        for (glm::vec2 c : corners)
            particleVertices.push_back(ParticleVertex{p.position + (right * c.x + up * c.y) * h, c, p.color});
    }
    stats.particles = static_cast<int>(particleVertices.size() / 6);
    if (particleVertices.empty()) return;
    Upload(GL_ARRAY_BUFFER, particleVbo, particleCapacity, particleVertices.data(),
           particleVertices.size() * sizeof(ParticleVertex));
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glUseProgram(particleProgram.id);
    glUniformMatrix4fv(particleProgram.viewProjection, 1, GL_FALSE, &viewProjection[0][0]);
    glBindVertexArray(particleVao);
    gl::DrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(particleVertices.size()));
    glDepthMask(GL_TRUE);
}

}  // namespace hive
