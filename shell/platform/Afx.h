// The windowing framework the shell is written on: application object with profile and
// recent-file list, single-document template, command routing, frame, document, view,
// dialogs built from templates in dialog units, message box and debug trace. A thin layer of
// our own over Qt Widgets, one header a class; this one brings them all.
#pragma once

#include "platform/CmdTarget.h"
#include "platform/Dialog.h"
#include "platform/DocTemplate.h"
#include "platform/Document.h"
#include "platform/FrameWnd.h"
#include "platform/View.h"
#include "platform/WinApp.h"
