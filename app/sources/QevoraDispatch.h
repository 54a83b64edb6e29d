#pragma once
// The camera control as the program calls it: late bound, by dispatch id, on the instance
// created under its ProgID. The program does not link the camera library; these numbers
// and the events interface id are all it knows of it.

#include "com/Types.h"

namespace qevora {

inline constexpr const char* kProgId = "Qevora.QevoraControl.1";

// The events interface, a dispinterface the control raises its events on.
inline const com::IID DIID_IQevoraControlEvents = com::Guid("{4D49D13F-5082-4BFB-AD14-0F69839465BC}");

// Events.
inline constexpr com::DISPID kFileProgress = 1;
inline constexpr com::DISPID kCommandDone = 2;

// Members.
namespace dispid {
inline constexpr com::DISPID InitControl = 0x1;
inline constexpr com::DISPID PropCameraCount = 0x2;
inline constexpr com::DISPID PropConnectCamera = 0x3;
inline constexpr com::DISPID PropCancel = 0x4;
inline constexpr com::DISPID PropPicCount = 0x5;
inline constexpr com::DISPID PropCurrentPicture = 0xD;
inline constexpr com::DISPID PropOpticalZoom = 0xE;
inline constexpr com::DISPID PropFocusMode = 0x10;
inline constexpr com::DISPID PropFlash = 0x11;
inline constexpr com::DISPID PropResolution = 0x12;
inline constexpr com::DISPID PropWhiteBalance = 0x14;
inline constexpr com::DISPID PropExpoBias = 0x15;
inline constexpr com::DISPID PropMetering = 0x16;
inline constexpr com::DISPID PropIsoSpeed = 0x17;
inline constexpr com::DISPID PropFocusPosition = 0x18;
inline constexpr com::DISPID PropPicSize = 0x1A;
inline constexpr com::DISPID Connect = 0x20;
inline constexpr com::DISPID DisConnect = 0x21;
inline constexpr com::DISPID GetPicture = 0x23;
inline constexpr com::DISPID GetPreview = 0x25;
inline constexpr com::DISPID ErasePicture = 0x26;
inline constexpr com::DISPID EraseLast = 0x28;
inline constexpr com::DISPID Preview = 0x29;
inline constexpr com::DISPID Capture = 0x2A;
inline constexpr com::DISPID SetLcdMode = 0x2B;
inline constexpr com::DISPID GetExposureProp3 = 0x4E;
inline constexpr com::DISPID SetExposureProp3 = 0x4F;
}  // namespace dispid

}  // namespace qevora
