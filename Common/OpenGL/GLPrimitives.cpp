// The chart's drawing primitives: vertices, face normals, lines, outlined panels, boxes and pie
// slices. All positions are chart units (y up, z toward the viewer); angles are degrees.
#include "GLRenderer.h"

#include "GLHeaders.h"

#include <cmath>

namespace {

// Front ambient material of a face: its colour, or white under a texture (the texture colours it).
// A lit fragment takes its alpha from the diffuse material, so that carries the face's alpha too
// (its colour stays the default grey); otherwise Visibility would do nothing with the light on.
void SetMaterial(const GLVertex& colour, bool textured) {
  const float ambient[4] = {textured ? 1.0f : colour.r, textured ? 1.0f : colour.g, textured ? 1.0f : colour.b,
                            colour.a};
  const float diffuse[4] = {0.8f, 0.8f, 0.8f, colour.a};
  glMaterialfv(GL_FRONT, GL_AMBIENT, ambient);
  glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
}

void Vertex(const GLVertex& v) {
  glVertex3f(v.x, v.y, v.z);
}

// One quad face with its normal; corners take texture coordinates (0,1), (1,1), (1,0), (0,0).
void Face(const GLVertex& a, const GLVertex& b, const GLVertex& c, const GLVertex& d, float nx, float ny, float nz) {
  glBegin(GL_QUADS);
  glNormal3f(nx, ny, nz);
  glTexCoord2f(0, 1);
  Vertex(a);
  glTexCoord2f(1, 1);
  Vertex(b);
  glTexCoord2f(1, 0);
  Vertex(c);
  glTexCoord2f(0, 0);
  Vertex(d);
  glEnd();
}

constexpr float kDegrees = 0.0174532f;
constexpr int kMostRimSteps = 3600; // 2-degree steps of a slice: twenty turns

// A rim point of a slice at angle t (clockwise from +y) and its face texture coordinate.
struct RimPoint {
  float x = 0, y = 0, s = 0, t = 0;
};
RimPoint Rim(const GLVertex& c, float radius, float angle) {
  const float phi = (360.0f - angle) * kDegrees;
  return RimPoint{c.x - radius * std::sin(phi), c.y + radius * std::cos(phi), (1.0f + std::cos(phi)) / 2.0f,
                  (1.0f + std::sin(phi)) / 2.0f};
}

} // namespace

void CGLRenderer::MakeVertex(GLVertex& out, PackedColour colour, float x, float y, float z, float alpha) {
  const float k = 0.0039215689f;
  out = GLVertex{x,
                 y,
                 z,
                 static_cast<float>(ColourRed(colour)) * k,
                 static_cast<float>(ColourGreen(colour)) * k,
                 static_cast<float>(ColourBlue(colour)) * k,
                 alpha};
}

GLVertex CGLRenderer::QuadNormal(const GLVertex& p0, const GLVertex& p1, const GLVertex& p2) {
  const float ux = p0.x - p1.x;
  const float uy = p0.y - p1.y;
  const float uz = p0.z - p1.z;
  const float vx = p2.x - p1.x;
  const float vy = p2.y - p1.y;
  const float vz = p2.z - p1.z;
  GLVertex n;
  n.x = uy * vz - uz * vy;
  n.y = uz * vx - ux * vz;
  n.z = ux * vy - uy * vx;
  const float squared = n.x * n.x + n.y * n.y + n.z * n.z;
  // A degenerate face keeps its tiny normal, scaled up, rather than dividing by nothing.
  const float scale = squared >= 1e-8f ? 1.0f / std::sqrt(squared) : 1e7f;
  n.x *= scale;
  n.y *= scale;
  n.z *= scale;
  return n;
}

void CGLRenderer::DrawLine(const GLVertex& a, const GLVertex& b, float width, const GLVertex* normal) {
  if (!Live())
    return;
  glLineWidth(width);
  SetMaterial(a, false);
  glBegin(GL_LINES);
  if (normal)
    glNormal3f(normal->x, normal->y, normal->z);
  else
    glNormal3f(0, 0, 1);
  glColor4f(a.r, a.g, a.b, a.a);
  Vertex(a);
  glColor4f(b.r, b.g, b.b, a.a);
  Vertex(b);
  glEnd();
}

void CGLRenderer::DrawPanel(const GLVertex quad[4], int edgeMask) {
  if (!Live())
    return;
  const GLVertex& a = quad[0];
  const GLVertex normal = QuadNormal(quad[0], quad[1], quad[2]);
  SetMaterial(a, textured);
  glBegin(GL_QUADS);
  glNormal3f(normal.x, normal.y, normal.z);
  const float coords[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
  for (int i = 0; i < 4; ++i) {
    glTexCoord2f(coords[i][0], coords[i][1]);
    glColor4f(quad[i].r, quad[i].g, quad[i].b, a.a);
    Vertex(quad[i]);
  }
  glEnd();
  if (textured)
    return;
  // Mask bits leave out the edges a neighbouring wall already draws.
  if (!(edgeMask & 1))
    DrawLine(quad[0], quad[1], 2, &normal);
  if (!(edgeMask & 2))
    DrawLine(quad[1], quad[2], 2, &normal);
  if (!(edgeMask & 4))
    DrawLine(quad[3], quad[2], 2, &normal);
  if (!(edgeMask & 8))
    DrawLine(quad[0], quad[3], 2, &normal);
}

void CGLRenderer::DrawBox(const GLVertex quad[4], float depth) {
  if (!Live())
    return;
  const GLVertex& a = quad[0];
  GLVertex back[4];
  for (int i = 0; i < 4; ++i) {
    back[i] = quad[i];
    back[i].z -= depth;
  }
  const GLVertex &A = quad[0], &B = quad[1], &C = quad[2], &D = quad[3];
  const GLVertex &A2 = back[0], &B2 = back[1], &C2 = back[2], &D2 = back[3];
  glColor4f(a.r, a.g, a.b, a.a);
  // The normals stay on the axes even for the sloped fronts of line and area segments.
  SetMaterial(a, textured);
  Face(A, B, C, D, 0, 0, 1);
  SetMaterial(a, textured);
  Face(A2, B2, C2, D2, 0, 0, -1);
  SetMaterial(a, textured);
  Face(D, D2, C2, C, 0, -1, 0);
  SetMaterial(a, textured);
  Face(A, A2, B2, B, 0, 1, 0);
  SetMaterial(a, textured);
  Face(B, B2, C2, C, 1, 0, 0);
  SetMaterial(a, textured);
  Face(A, A2, D2, D, -1, 0, 0);
}

void CGLRenderer::DrawPieSlice(const GLVertex& c, float startAngle, float endAngle, float radius, float thickness,
                               float explode) {
  // Angles that are no numbers draw nothing; the rim steps are counted, so no pair of angles
  // (2^25 and beyond, where adding 2 changes nothing) can keep a loop going.
  if (!Live() || !(startAngle < endAngle) || !std::isfinite(startAngle) || !std::isfinite(endAngle))
    return;
  const float a0 = startAngle;
  const float a1 = endAngle;
  const float sweep = a1 - a0;
  const float front = c.z + thickness;
  const float back = c.z;
  SetMaterial(c, textured);
  glColor4f(c.r, c.g, c.b, c.a);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  // The slice is pushed out from the centre along its middle direction.
  const float middle = (360.0f - (a0 + sweep / 2.0f)) * kDegrees;
  glTranslatef(-explode * std::sin(middle), explode * std::cos(middle), 0.0f);

  glBegin(GL_POLYGON);
  glNormal3f(0, 0, 1);
  glTexCoord2f(0.5f, 0.5f);
  glVertex3f(c.x, c.y, front);
  int steps = 0;
  for (float t = a0; t < a1 - 2.0f && steps < kMostRimSteps; t += 2.0f, ++steps) {
    const RimPoint p = Rim(c, radius, t);
    glTexCoord2f(p.s, p.t);
    glVertex3f(p.x, p.y, front);
  }
  {
    const RimPoint p = Rim(c, radius, a1);
    glTexCoord2f(p.s, p.t);
    glVertex3f(p.x, p.y, front);
  }
  glEnd();

  // The side: the cut face at a0, the curved rim, the cut face at a1. Rim normals run along the
  // rim toward smaller angles; the closing pair carries the zero normal of a degenerate face.
  GLVertex frontCentre = c;
  frontCentre.z = front;
  const GLVertex& backCentre = c;
  auto rimNormal = [&](const RimPoint& p) {
    GLVertex onBack = c;
    onBack.x = p.x;
    onBack.y = p.y;
    const GLVertex n = QuadNormal(frontCentre, backCentre, onBack);
    glNormal3f(n.x, n.y, n.z);
  };
  auto pair = [&](float x, float y, float s) {
    glTexCoord2f(s, 0);
    glVertex3f(x, y, front);
    glTexCoord2f(s, 1);
    glVertex3f(x, y, back);
  };
  glBegin(GL_QUAD_STRIP);
  const RimPoint start = Rim(c, radius, a0);
  rimNormal(start);
  pair(c.x, c.y, 0);
  pair(start.x, start.y, 1);
  steps = 0;
  for (float t = a0 + 2.0f; t < a1 - 2.0f && steps < kMostRimSteps; t += 2.0f, ++steps) {
    const RimPoint p = Rim(c, radius, t);
    rimNormal(p);
    pair(p.x, p.y, (t - a0) / sweep);
  }
  const RimPoint end = Rim(c, radius, a1);
  rimNormal(end);
  pair(end.x, end.y, 1);
  {
    const GLVertex n = QuadNormal(frontCentre, backCentre, backCentre);
    glNormal3f(n.x, n.y, n.z);
  }
  pair(c.x, c.y, 0);
  glEnd();

  glBegin(GL_POLYGON);
  glNormal3f(0, 0, -1);
  glTexCoord2f(0.5f, 0.5f);
  glVertex3f(c.x, c.y, back);
  steps = 0;
  for (float t = a1; t > a0 + 2.0f && steps < kMostRimSteps; t -= 2.0f, ++steps) {
    const RimPoint p = Rim(c, radius, t);
    glTexCoord2f(p.s, p.t);
    glVertex3f(p.x, p.y, back);
  }
  glTexCoord2f(start.s, start.t);
  glVertex3f(start.x, start.y, back);
  glEnd();

  glPopMatrix();
}
