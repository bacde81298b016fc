// Crowds drawn as copies. Where a GL pays about a draw's set-up for every instance (WebGL over
// a software rasteriser: a thousand bees of one instanced draw cost as much as a thousand
// draws), a small mesh is laid out shaders::kCopiesPerDraw times in one buffer, each copy's
// vertices numbered, and a crowd of it is drawn a chunk of copies at a time, each copy reading
// its instance's fields from a uniform block. The fields and the vertex program's arithmetic
// are the instanced draw's, so the picture is the same.
#include <algorithm>
#include <cstring>

#include "platform/render/renderer_impl.h"
#include "platform/render/shaders.h"

namespace hive {

using namespace render_detail;

namespace {

// Fewer instances than this draw instanced: a copies' draw is no cheaper for them.
constexpr size_t kCrowd = 16;

struct CopyVertex {
    MeshVertex vertex;
    float copy;
};

}  // namespace

void Renderer::Impl::GroupInstances(size_t from, size_t to) {
    size_t k = from;
    while (k < to) {
        size_t end = k + 1;
        const MeshId mesh = drawn[order[k]];
        while (end < to && drawn[order[end]] == mesh) ++end;
        MeshGroup group{k, end - k, mesh, -1};
        GpuMesh& gm = meshes[static_cast<size_t>(mesh) - 1];
        // A traced model has no triangles of its own to draw: it always goes as copies.
        if (crowdCopies && (group.count >= kCrowd || gm.isTraced) && !gm.vertices.empty()) {
            if (!gm.copiesVao) BuildCopies(gm);
            if (gm.copiesVao) {
                group.firstChunk = static_cast<int>(copyData.size() / chunkFloats);
                for (size_t at = k; at < end; at += shaders::kCopiesPerDraw) {
                    const size_t n = std::min<size_t>(shaders::kCopiesPerDraw, end - at);
                    const size_t start = copyData.size();
                    copyData.resize(start + chunkFloats);
                    std::memcpy(&copyData[start], &instanceData[at * kInstanceFloats],
                                n * kInstanceFloats * sizeof(float));
                }
            }
        }
        groups.push_back(group);
        k = end;
    }
}

void Renderer::Impl::BuildCopies(GpuMesh& mesh) {
    const size_t copies = shaders::kCopiesPerDraw, vertexCount = mesh.vertices.size();
    std::vector<CopyVertex> vertices;
    vertices.reserve(copies * vertexCount);
    std::vector<uint32_t> indices;
    indices.reserve(copies * static_cast<size_t>(mesh.indexCount));
    for (size_t c = 0; c < copies; ++c) {
        for (const MeshVertex& v : mesh.vertices) vertices.push_back({v, static_cast<float>(c)});
        const uint32_t base = static_cast<uint32_t>(c * vertexCount);
        for (GLsizei i = 0; i < mesh.indexCount; ++i)
            indices.push_back(base + mesh.indices[static_cast<size_t>(i)]);
    }
    glGenVertexArrays(1, &mesh.copiesVao);
    glGenBuffers(1, &mesh.copiesVbo);
    glGenBuffers(1, &mesh.copiesIbo);
    glBindVertexArray(mesh.copiesVao);
    glBindBuffer(GL_ARRAY_BUFFER, mesh.copiesVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(CopyVertex)),
                 vertices.data(), GL_STATIC_DRAW);
    const GLsizei stride = sizeof(CopyVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(MeshVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(MeshVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(MeshVertex, color)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(CopyVertex, copy)));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.copiesIbo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)),
                 indices.data(), GL_STATIC_DRAW);
    glBindVertexArray(0);
    gl::CheckErrors("crowd copies");
}

void Renderer::Impl::DrawCopies(const MeshGroup& group) {
    const GpuMesh& gm = meshes[static_cast<size_t>(group.mesh) - 1];
    glBindVertexArray(gm.copiesVao);
    const GLsizeiptr chunkBytes = static_cast<GLsizeiptr>(shaders::kCopiesPerDraw * kInstanceStride);
    size_t chunk = static_cast<size_t>(group.firstChunk);
    for (size_t done = 0; done < group.count; done += shaders::kCopiesPerDraw, ++chunk) {
        const size_t n = std::min<size_t>(shaders::kCopiesPerDraw, group.count - done);
        glBindBufferRange(GL_UNIFORM_BUFFER, 0, copiesUbo,
                          static_cast<GLintptr>(chunk * chunkFloats * sizeof(float)), chunkBytes);
        gl::DrawElements(GL_TRIANGLES, static_cast<GLsizei>(n) * gm.indexCount, GL_UNSIGNED_INT, nullptr);
        ++stats.meshCopyDraws;
    }
}

void Renderer::Impl::ReleaseCopies(GpuMesh& mesh) {
    if (mesh.copiesVao) glDeleteVertexArrays(1, &mesh.copiesVao);
    if (mesh.copiesVbo) glDeleteBuffers(1, &mesh.copiesVbo);
    if (mesh.copiesIbo) glDeleteBuffers(1, &mesh.copiesIbo);
    mesh.copiesVao = mesh.copiesVbo = mesh.copiesIbo = 0;
}

}  // namespace hive
