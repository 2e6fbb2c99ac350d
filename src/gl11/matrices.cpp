// The modelview, projection and texture matrix stacks, the matrix calls, and the two GLU
// calls the show makes, in float as GL keeps them.
#include "state.h"

#include <cmath>

using namespace gl11;

namespace gl11 {

// The current matrix of each stack is its last entry: stacks[0] is the modelview, stacks[1] the
// projection and stacks[2] the texture matrix, as currentStack picks them.
MatrixStacks matrices;

// Column-major product a·b: element (row, col) sits at index col*4+row. With a as the current
// matrix and b a new one, b acts on vertices first, as GL's matrix calls require.
Matrix multiply(const Matrix& a, const Matrix& b)
{
    Matrix r;
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row) {
            float sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += a[k * 4 + row] * b[col * 4 + k];
            r[col * 4 + row] = sum;
        }
    return r;
}

} // namespace gl11

namespace {

// GL 1.1 enumerants that ES 2.0 does not have.
constexpr GLenum projectionMatrix = 0x1701;
constexpr GLenum textureMatrix = 0x1702;

// Any mode other than projection or texture, including one never set, selects the modelview stack.
std::vector<Matrix>& currentStack()
{
    switch (state.matrixMode) {
    case projectionMatrix: return matrices.stacks[1];
    case textureMatrix: return matrices.stacks[2];
    default: return matrices.stacks[0];
    }
}

// Matrix calls: what is batched in clip coordinates is already through the matrices and
// stays batched, unless the texture matrix (which that batch still applies) changes.
bool recordedMatrix(std::function<void()> op)
{
    // Outside a list, a modelview or projection change only flushes vertices not yet through the
    // matrices. A texture-matrix change goes to recorded, which outside a list flushes everything
    // and returns false, so the call still applies.
    if (!listCompile.list && state.matrixMode != textureMatrix) {
        flushObjectBatch();
        return false;
    }
    return recorded(std::move(op));
}

void multiplyCurrent(const Matrix& m)
{
    Matrix& top = currentStack().back();
    top = multiply(top, m);
}

} // namespace

void gl11MatrixMode(GLenum mode)
{
    if (recordedMatrix([mode] { gl11MatrixMode(mode); }))
        return;
    // Modes other than these three are ignored, keeping the previous mode.
    if (mode == modelviewMatrix || mode == projectionMatrix || mode == textureMatrix)
        state.matrixMode = mode;
}

void gl11LoadIdentity()
{
    if (recordedMatrix([] { gl11LoadIdentity(); }))
        return;
    currentStack().back() = identityMatrix;
}

void gl11PushMatrix()
{
    if (recordedMatrix([] { gl11PushMatrix(); }))
        return;
    // Every stack, not only the modelview, is capped at 32 entries. A push beyond that is dropped,
    // so the matching pop removes an earlier entry.
    auto& s = currentStack();
    // The depths GL implementations give: 32 for the modelview, at least 2 for the others.
    if (s.size() < 32)
        s.push_back(s.back());
}

void gl11PopMatrix()
{
    if (recordedMatrix([] { gl11PopMatrix(); }))
        return;
    auto& s = currentStack();
    // A pop at depth one is ignored, so back() keeps a matrix to return.
    if (s.size() > 1)
        s.pop_back();
}

void gl11Translatef(GLfloat x, GLfloat y, GLfloat z)
{
    if (recordedMatrix([x, y, z] { gl11Translatef(x, y, z); }))
        return;
    // The translation goes in the fourth column (indices 12 to 14) of the column-major matrix.
    Matrix m = identityMatrix;
    m[12] = x;
    m[13] = y;
    m[14] = z;
    multiplyCurrent(m);
}

void gl11Scalef(GLfloat x, GLfloat y, GLfloat z)
{
    if (recordedMatrix([x, y, z] { gl11Scalef(x, y, z); }))
        return;
    Matrix m = identityMatrix;
    m[0] = x;
    m[5] = y;
    m[10] = z;
    multiplyCurrent(m);
}

void gl11Rotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z)
{
    if (recordedMatrix([angle, x, y, z] { gl11Rotatef(angle, x, y, z); }))
        return;
    const double len = std::sqrt(double(x) * x + double(y) * y + double(z) * z);
    // A zero axis cannot be normalized, so the matrix is left unchanged.
    if (len == 0)
        return;
    const double ux = x / len, uy = y / len, uz = z / len;
    const double rad = angle * 3.14159265358979323846 / 180.0;
    const double c = std::cos(rad), s = std::sin(rad), k = 1 - c;
    Matrix m = identityMatrix;
    // Rotation about the unit axis. For 90 degrees about z (c=0, s=1, k=1): m[0]=0, m[1]=1,
    // m[4]=-1, m[5]=0, so x turns into y.
    m[0] = float(ux * ux * k + c);
    m[1] = float(uy * ux * k + uz * s);
    m[2] = float(ux * uz * k - uy * s);
    m[4] = float(ux * uy * k - uz * s);
    m[5] = float(uy * uy * k + c);
    m[6] = float(uy * uz * k + ux * s);
    m[8] = float(ux * uz * k + uy * s);
    m[9] = float(uy * uz * k - ux * s);
    m[10] = float(uz * uz * k + c);
    multiplyCurrent(m);
}

void gl11Ortho(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble zNear, GLdouble zFar)
{
    if (recordedMatrix([=] { gl11Ortho(left, right, bottom, top, zNear, zFar); }))
        return;
    // Equal bounds would divide by zero, so the call does nothing. For (0, 640, 0, 480, -1, 1):
    // m[0]=2/640 and m[12]=-1, mapping x=0 to -1 and x=640 to 1.
    if (left == right || bottom == top || zNear == zFar)
        return;
    Matrix m = identityMatrix;
    m[0] = float(2 / (right - left));
    m[5] = float(2 / (top - bottom));
    m[10] = float(-2 / (zFar - zNear));
    m[12] = float(-(right + left) / (right - left));
    m[13] = float(-(top + bottom) / (top - bottom));
    m[14] = float(-(zFar + zNear) / (zFar - zNear));
    multiplyCurrent(m);
}

void gl11MultMatrixd(const GLdouble* d)
{
    // The matrix is rounded to float before recording, so a replay multiplies exactly the values
    // an immediate call would.
    Matrix m;
    for (int i = 0; i < 16; ++i)
        m[i] = static_cast<float>(d[i]);
    if (recordedMatrix([m] { multiplyCurrent(m); }))
        return;
    multiplyCurrent(m);
}

// Recorded and batched through gl11MultMatrixd, not on its own. For fovy 90, half is pi/4 and f is
// 1; with aspect 2, m[0] is 0.5.
void glu11Perspective(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar)
{
    const double half = fovy / 2 * 3.14159265358979323846 / 180;
    const double depth = zFar - zNear;
    const double sine = std::sin(half);
    // A degenerate frustum leaves the matrix alone.
    if (depth == 0 || sine == 0 || aspect == 0)
        return;
    const double f = std::cos(half) / sine;
    double m[16] = {};
    m[0] = f / aspect;
    m[5] = f;
    m[10] = -(zFar + zNear) / depth;
    m[11] = -1;
    m[14] = -2 * zNear * zFar / depth;
    gl11MultMatrixd(m);
}

void glu11LookAt(GLdouble eyeX, GLdouble eyeY, GLdouble eyeZ, GLdouble centerX, GLdouble centerY, GLdouble centerZ,
                 GLdouble upX, GLdouble upY, GLdouble upZ)
{
    const auto normalize = [](double v[3]) {
        const double len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        if (len != 0)
            for (int i = 0; i < 3; ++i)
                v[i] /= len;
    };
    const auto cross = [](const double a[3], const double b[3], double out[3]) {
        out[0] = a[1] * b[2] - a[2] * b[1];
        out[1] = a[2] * b[0] - a[0] * b[2];
        out[2] = a[0] * b[1] - a[1] * b[0];
    };
    double f[3] = {centerX - eyeX, centerY - eyeY, centerZ - eyeZ};
    double up[3] = {upX, upY, upZ};
    normalize(f);
    double s[3];
    cross(f, up, s);
    // The side vector is made unit length too: an up vector that is not at right angles
    // to the view must not scale the picture.
    normalize(s);
    double u[3];
    // s and f are unit length and at right angles, so u needs no normalizing.
    cross(s, f, u);
    double m[16] = {};
    // s, u and -f fill the first three rows of the column-major matrix.
    for (int i = 0; i < 3; ++i) {
        m[i * 4 + 0] = s[i];
        m[i * 4 + 1] = u[i];
        m[i * 4 + 2] = -f[i];
    }
    m[15] = 1;
    gl11MultMatrixd(m);
    // Applied after the rotation, so it acts on vertices first, moving the eye to the origin.
    gl11Translatef(static_cast<float>(-eyeX), static_cast<float>(-eyeY), static_cast<float>(-eyeZ));
}
