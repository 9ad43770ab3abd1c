// The framework view: a widget that paints through OnDraw and takes commands.
#pragma once

#include "platform/CmdTarget.h"
#include "surface/DrawingSurface.h"

#include <QWidget>

class CDocument;

/// A view: a widget that paints through OnDraw and takes commands.
class CView : public QWidget, public CCmdTarget {
public:
    explicit CView(QWidget* parent = nullptr);
    /// Paints the view on `pDC`; called whenever the view needs painting.
    virtual void OnDraw(CDC* pDC) = 0;
    /// Makes the view's window part of `parent` (the framework calls it once).
    virtual bool Create(QWidget* parent);
    /// The document changed; `hint` says how (0: anything). The base repaints.
    virtual void OnUpdate(long hint);
    CDocument* m_pDocument = nullptr;
};
