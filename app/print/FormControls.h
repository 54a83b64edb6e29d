#pragma once
// Small helpers the print windows build their controls with: a control under its name and a
// label placed in twips.

#include "workspace/WorkspaceControls.h"

#include <QLabel>
#include <QString>

namespace vt::print {

template <class T>
T* Named(T* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// A one-line label at `left`, `top` (twips) `width` twips wide.
inline QLabel* PlacedLabel(QWidget* parent, const char* name, const QString& text, long left, long top, long width)
{
    auto* l = Named(new QLabel(text, parent), name);
    ws::Place(l, left, top, width, 285);
    return l;
}

}  // namespace vt::print
