/*
 * Compiles a vertex and a fragment shader, links them into one program and sets its uniforms by
 * name. A refusal at either stage comes back as an error carrying the driver's log. The setters
 * reach their uniform through a cache of locations filled on first use, and they write to
 * whichever program is current, so build() comes first, then use(), then set().
 */
#include "engine/render/gles3/gl_program.h"

#include <glm/gtc/type_ptr.hpp>
#include <vector>

namespace tumble {

namespace {

Result<GLuint, Gl_Error> compile(GLenum kind, const char* source) {
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
        // One byte more than the reported length, zeroed: a length of 0 still gives a terminated,
        // empty text.
        std::vector<char> log(static_cast<std::size_t>(length) + 1);
        glGetShaderInfoLog(shader, length, nullptr, log.data());
        glDeleteShader(shader);
        return problem(Gl_Error::shader_refused, "",
                       std::string(kind == GL_VERTEX_SHADER ? "vertex" : "fragment") +
                           " shader: " + log.data());
    }
    return shader;
}

}  // namespace

Gl_Program::~Gl_Program() {
    if (id_) glDeleteProgram(id_);
}

Status<Gl_Error> Gl_Program::build(const char* vertex_source, const char* fragment_source) {
    auto vs = compile(GL_VERTEX_SHADER, vertex_source);
    if (!vs) return vs.error();
    auto fs = compile(GL_FRAGMENT_SHADER, fragment_source);
    if (!fs) {
        // The vertex shader has compiled by now and nothing else would free it.
        glDeleteShader(*vs);
        return fs.error();
    }
    id_ = glCreateProgram();
    glAttachShader(id_, *vs);
    glAttachShader(id_, *fs);
    glLinkProgram(id_);
    // Only marks them while attached: they go when the program does.
    glDeleteShader(*vs);
    glDeleteShader(*fs);
    GLint ok = 0;
    glGetProgramiv(id_, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetProgramInfoLog(id_, sizeof log, nullptr, log);
        return problem(Gl_Error::program_refused, "", std::string("link: ") + log);
    }
    return Done{};
}

GLint Gl_Program::uniform(const char* name) {
    for (const auto& [known, location] : uniforms_)
        if (known == name) return location;
    GLint location = glGetUniformLocation(id_, name);
    // A name the program lacks is kept too, as -1, which glUniform calls silently ignore.
    uniforms_.emplace_back(name, location);
    return location;
}

void Gl_Program::set(const char* name, const Matrix& m) {
    // GL_FALSE: glm stores columns first, as OpenGL expects.
    glUniformMatrix4fv(uniform(name), 1, GL_FALSE, glm::value_ptr(m));
}
void Gl_Program::set(const char* name, const glm::mat3& m) {
    glUniformMatrix3fv(uniform(name), 1, GL_FALSE, glm::value_ptr(m));
}
void Gl_Program::set(const char* name, Vector v) {
    glUniform3f(uniform(name), v.x, v.y, v.z);
}
void Gl_Program::set(const char* name, Colour c) {
    glUniform4f(uniform(name), c.r, c.g, c.b, c.a);
}
void Gl_Program::set(const char* name, float f) {
    glUniform1f(uniform(name), f);
}
void Gl_Program::set(const char* name, int i) {
    glUniform1i(uniform(name), i);
}

}  // namespace tumble
