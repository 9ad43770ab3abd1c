// The framework document: a title, a path and the open/new/save steps.
#pragma once

#include "platform/CmdTarget.h"

#include <QString>

class CView;

/// A document: a title, a path and the open/new steps.
class CDocument : public CCmdTarget {
public:
    /// Starts a new, untitled document.
    virtual bool OnNewDocument();
    /// The base step of opening: true when the file can be opened for reading. Reports the
    /// failure itself.
    virtual bool OnOpenDocument(const QString& path);
    /// Saving is not available: nothing is written, least of all the opened file.
    virtual bool OnSaveDocument(const QString& path);
    virtual ~CDocument() = default;

    QString GetTitle() const { return m_strTitle; }
    void SetTitle(const QString& title);
    QString GetPathName() const { return m_strPathName; }
    virtual void SetPathName(const QString& path);
    /// Tells the view that the document changed; `hint` says how (0: anything).
    void UpdateAllViews(long hint = 0);
    void AttachView(CView* view) { m_pView = view; }
    CView* GetView() const { return m_pView; }

private:
    QString m_strTitle;
    QString m_strPathName;
    CView* m_pView = nullptr;
};
