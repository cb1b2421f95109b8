#pragma once
// A linked GLSL ES 3.00 program and its uniforms, looked up once by name (later look-ups
// compare names in place: no string is made per frame).
#include <GLES3/gl3.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/math.h"
#include "engine/result.h"

namespace tumble {

// Why OpenGL would not draw for us: the machine's drivers, not the player's input, but
// reported the same way, for the platform to say and stop.
enum class Gl_Error {
    no_context,       // no OpenGL ES 3 (WebGL2) context could be made
    shader_refused,   // a shader did not compile (the message holds the compiler's words)
    program_refused,  // the shaders did not link
    set_up_failed,    // OpenGL reported an error while the renderer set up
};

class Gl_Program {
  public:
    Gl_Program() = default;
    ~Gl_Program();
    Gl_Program(const Gl_Program&) = delete;
    Gl_Program& operator=(const Gl_Program&) = delete;

    // Compiles and links.
    Status<Gl_Error> build(const char* vertex_source, const char* fragment_source);
    void use() const { glUseProgram(id_); }
    GLint uniform(const char* name);

    void set(const char* name, const Matrix& m);
    void set(const char* name, const glm::mat3& m);
    void set(const char* name, Vector v);
    void set(const char* name, Colour c);
    void set(const char* name, float f);
    void set(const char* name, int i);

  private:
    GLuint id_ = 0;
    std::vector<std::pair<std::string, GLint>> uniforms_;  // a handful per program
};

}  // namespace tumble
