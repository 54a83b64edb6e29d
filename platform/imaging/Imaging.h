#pragma once
// The imaging layer in one include. Where to find the kit's operations:
//   LeadControl.h  the imaging control (widget or hidden work control) with the kit's
//                  members by name: Bitmap, LoadImageFile, SaveImageFile, RotateBitmap,
//                  ResizeBitmap, TrimBitmap, CombineBitmaps, regions, ChangeIntensity...,
//                  ColorSeparate/ColorPlanes/MergeColorPlanes, RemapTable, GetHistogram,
//                  text, PaintToDC, display rectangles, overlay frame, pointer, mouse events
//                  (its header maps the kit's numbered members to our names)
//   Fitting.h      FitLeadInFrame, ResizeToFit, gFitAspect
//   LeadDialog.h   open, save and folder dialogs through the Prompter
//   Picture.h      the picture: pixels, depth, resolution, region, transparent colour
//   Codecs.h       load (file, memory) and save; Depth.h  grey and colour-depth changes
//   Transform.h    create, fill, rotate, resize, trim, negative, ellipse, smoothing
//   Region.h       regions and region handles;  Combine.h  combination codes
//   Adjust.h       intensity, contrast, gamma, sharpness, saturation, planes, remap, histogram
//   Text.h         text drawing and measuring, painting a picture on any QPainter
//   KitErrors.h    the kit's error numbers (20001-20340, 20150 cancelled)

#include "imaging/Adjust.h"
#include "imaging/Codecs.h"
#include "imaging/Combine.h"
#include "imaging/Depth.h"
#include "imaging/Fitting.h"
#include "imaging/KitErrors.h"
#include "imaging/LeadControl.h"
#include "imaging/LeadDialog.h"
#include "imaging/Picture.h"
#include "imaging/Region.h"
#include "imaging/Text.h"
#include "imaging/Transform.h"
