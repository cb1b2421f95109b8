#pragma once
// A linked GLSL ES 3.00 program and its uniforms, looked up once by name (later look-ups
// compare names in place: no string is made per frame).
#include <GLES3/gl3.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/math.h"

namespace tumble {

class Gl_Program {
  public:
    Gl_Program() = default;
    ~Gl_Program();
    Gl_Program(const Gl_Program&) = delete;
    Gl_Program& operator=(const Gl_Program&) = delete;

    // Compiles and links; false with the compiler's words in error.
    bool build(const char* vertex_source, const char* fragment_source, std::string& error);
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
