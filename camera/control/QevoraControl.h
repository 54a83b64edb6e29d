#pragma once
// The camera control class: late-bound members by dispatch id over the camera manager,
// the events FileProgress and CommandDone through a connection point, and the automation
// errors of the camera library.

#include "camera/manager/CameraManager.h"
#include "com/Connection.h"
#include "com/Dispatch.h"

#include <functional>
#include <memory>

namespace vt::qevora {

extern const com::CLSID CLSID_QevoraControl;
extern const com::IID IID_IQevoraControl;
extern const com::IID DIID_IQevoraControlEvents;
extern const com::IID IID_IPropertyNotifySink;
extern const com::GUID LIBID_QEVORALib;
inline constexpr const char* kProgId = "Qevora.QevoraControl.1";
inline constexpr const char* kVersionIndependentProgId = "Qevora.QevoraControl";
inline constexpr const char* kClassName = "QevoraControl Class";

// Event dispatch ids.
inline constexpr com::DISPID kFileProgress = 1;
inline constexpr com::DISPID kCommandDone = 2;

// Builds the camera manager of a new control. The default one uses the system's SCSI
// path; a host (or a test) may put another in place. Throws camera::CameraError when the
// transport cannot be built.
using ManagerFactory = std::function<std::unique_ptr<camera::CameraManager>()>;
void SetManagerFactory(ManagerFactory factory);

// Creates a control; a failing transport makes the creation fail with 0x80040000 + its
// library error number.
com::HRESULT CreateQevoraControl(const com::IID& iid, void** object);

// Controls alive in this module.
long LiveControls();
// Tasks handed to a host's hook that have not been run and dropped yet.
long LiveTasks();

}  // namespace vt::qevora
