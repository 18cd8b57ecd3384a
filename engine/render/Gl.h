#pragma once
// OpenGL ES 3.0 and nothing else: the same calls run on phones, in browsers (WebGL 2) and on desktops.
#include <GLES3/gl3.h>

#include <string>

#include "engine/core/Math.h"

namespace engine::gl {

// A linked shader program; 0 when compiling or linking failed (the log says why).
GLuint BuildProgram(const char* name, const char* vertexSource, const char* fragmentSource,
                    std::string* error);

// The uniforms of one program, looked up once.
GLint Uniform(GLuint program, const char* name);

// The bound 2D texture reads filtered and clamped at its edges.
inline void FilterAndClamp() {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}
inline void SetMatrix(GLint location, const Matrix4& m) {
    if (location >= 0) glUniformMatrix4fv(location, 1, GL_FALSE, &m[0][0]);
}
inline void SetVec3(GLint location, const Vector3& v) {
    if (location >= 0) glUniform3f(location, v.x, v.y, v.z);
}
inline void SetVec4(GLint location, const Vector4& v) {
    if (location >= 0) glUniform4f(location, v.x, v.y, v.z, v.w);
}

// sRGB (as authored) to linear light, per channel.
Vector3 ToLinear(const Color& c);

}  // namespace engine::gl
