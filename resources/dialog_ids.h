// The settings dialog's template: its resource id, the ids of the controls the code drives, and the
// maker's two addresses. Read by the resource compiler as well, so it holds nothing but #define lines.
#pragma once

#define IDD_SETTINGS 112 // the dialog template

#define IDC_QUALITY_SPIN 1008      // spin of quality
#define IDC_ZOOM_SPIN 1021         // spin of zoom
#define IDC_LIFETIME_SPIN 1024     // spin of lifeTimeOneFig
#define IDC_MORPHING_SPIN 1038     // spin of countStepMorphing
#define IDC_DEFORMATION_SPIN 1027  // spin of intensityDeformation
#define IDC_NOT_REPLAY_SPIN 1030   // spin of countNotReplay
#define IDC_BRIGHTNESS_SPIN 1028   // spin of brightness
#define IDC_QUALITY_VALUE 1018     // shows quality
#define IDC_ZOOM_VALUE 1022        // shows zoom
#define IDC_LIFETIME_VALUE 1023    // shows lifeTimeOneFig
#define IDC_MORPHING_VALUE 1025    // shows countStepMorphing
#define IDC_DEFORMATION_VALUE 1032 // shows intensityDeformation
#define IDC_NOT_REPLAY_VALUE 1036  // shows countNotReplay
#define IDC_BRIGHTNESS_VALUE 1035  // shows brightness
#define IDC_PRIORITY_TRACKBAR 1037 // render thread priority, 1..3
#define IDC_VIDEO_MODE_LIST 1031   // the nine video modes
#define IDC_LIGHTING_CHECK 1033    // on3D
#define IDC_COLOUR_CHECK 1034      // onColor
#define IDC_MAIL_LINK 1026         // opens the maker's e-mail address
#define IDC_WEB_LINK 1029          // opens the maker's web address

#define TALUVEX_MAKER_MAIL "mail@taluvex.example"  // the e-mail link's caption; opened after "mailto:"
#define TALUVEX_MAKER_WEB "http://taluvex.example" // the web link's caption and the address it opens
