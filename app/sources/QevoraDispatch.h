#pragma once
// The camera control as the program calls it: late bound, by dispatch id, on the instance
// created under its ProgID. The program does not link the camera library; these numbers
// and the events interface id are all it knows of it.

#include "com/Types.h"

#include <cstdint>

namespace qevora {

inline constexpr const char* kProgId = "Qevora.QevoraControl.1";

// The events interface, a dispinterface the control raises its events on.
inline const com::IID DIID_IQevoraControlEvents = com::Guid("{4D49D13F-5082-4BFB-AD14-0F69839465BC}");

// The automation error of the camera's bad response (library error 13).
inline constexpr std::uint32_t kCameraBadResponse = 0x8004000D;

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
inline constexpr com::DISPID EraseLast = 0x28;
inline constexpr com::DISPID Preview = 0x29;
inline constexpr com::DISPID Capture = 0x2A;
inline constexpr com::DISPID SetLcdMode = 0x2B;
inline constexpr com::DISPID GetExposureProp3 = 0x4E;
inline constexpr com::DISPID SetExposureProp3 = 0x4F;
// The card's folders and pictures.
inline constexpr com::DISPID PropIndexSize = 0x19;
inline constexpr com::DISPID PropFileName = 0x1C;
inline constexpr com::DISPID PropFolderCount = 0x1D;
inline constexpr com::DISPID PropFolderNo = 0x1E;
inline constexpr com::DISPID PropFolderName = 0x1F;
inline constexpr com::DISPID GetIndex = 0x22;
inline constexpr com::DISPID ErasePicture = 0x26;
inline constexpr com::DISPID EraseAll = 0x27;
inline constexpr com::DISPID GetFolderProp3 = 0x4D;
}  // namespace dispid

}  // namespace qevora
