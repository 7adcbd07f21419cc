; The Windows installer of The Orvanti (NSIS 3, Debian's nsis). make-installer.sh
; (from scripts/package.sh) runs makensis with these definitions:
;   VERSION    the product version         BUNDLE   the "The Orvanti.vst3" folder
;   LICENSE    the licence text (CRLF)      OUTFILE  the installer to write
;   PRESETS    the factory presets' folder (*.vstpreset)
;   SIZE_KB    the bundle's and presets' size in KiB
;   FILES      an include that removes the bundle's files and the presets
;   THIRD_PARTY  THIRD-PARTY.md (CRLF), installed with the licence beside the uninstaller
;   ICON       the product icon (.ico), of the installer, the uninstaller and the Apps list
;   MANUAL     (optional) the player's manual, manual.html, installed beside the uninstaller
;              with a shortcut in every user's Start menu
; The plug-in goes where every VST3 host looks on 64-bit Windows, the 64-bit
; Common Files VST3 folder (no vendor subfolder); the uninstaller lives in
; Program Files\DAVU\The Orvanti. The factory presets go into the all-users
; VST3 preset folder, ProgramData\VST3 Presets\DAVU\The Orvanti, where hosts
; list a plug-in's factory presets; the uninstaller removes them by name, so
; presets a user saved there stay. /S installs or uninstalls silently.
; It replaces an installed copy of its own or an older version, never a newer
; one: it says so and stops, with /S with the exit code ERROR_DOWNGRADE.

Unicode true
Target amd64-unicode ; a 64-bit installer: $COMMONFILES64 is the real folder, and Debian's wine64 runs it
SetCompressor /SOLID lzma
RequestExecutionLevel admin ; Common Files and the machine-wide uninstall key need it
ManifestDPIAware true

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include WordFunc.nsh

!define PRODUCT "The Orvanti"
!define PUBLISHER "DAVU"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define VST3_DIR "$COMMONFILES64\VST3"
!define PRESETS_DIR "$APPDATA\VST3 Presets\${PUBLISHER}\${PRODUCT}" ; $APPDATA is ProgramData for all users
!define ERROR_DOWNGRADE 1638 ; Windows' ERROR_PRODUCT_VERSION: another version of this product is installed
!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PUBLISHER}\${PRODUCT}"
BrandingText "${PRODUCT} ${VERSION}"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT} installer"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileDescription" "Installs ${PRODUCT} ${VERSION} (VST3)"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "DAVU, AGPL-3.0-or-later"

!define MUI_WELCOMEPAGE_TEXT "This installs ${PRODUCT} ${VERSION}, a guitar step-sequencer and stutter effect, as a VST3 plug-in into$\r$\n$\r$\n${VST3_DIR}\${PRODUCT}.vst3$\r$\n$\r$\nwhere every VST3 host finds it, and its presets into$\r$\n$\r$\n${PRESETS_DIR}$\r$\n$\r$\nAn earlier version there is replaced."
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${LICENSE}"
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

!macro RequireAdmin
    UserInfo::GetAccountType
    Pop $0
    ${If} $0 != "admin"
        MessageBox MB_ICONSTOP|MB_OK "${PRODUCT} installs into Program Files: run this as an administrator." /SD IDOK
        SetErrorLevel 740 ; ERROR_ELEVATION_REQUIRED
        Quit
    ${EndIf}
!macroend

; A newer version stays: installing this one over it would silently take
; away what the newer one has. Uninstalling that first is the way back.
!macro RefuseDowngrade
    ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "DisplayVersion"
    ${If} $0 != ""
        ${VersionCompare} "$0" "${VERSION}" $1
        ${If} $1 == 1
            MessageBox MB_ICONSTOP|MB_OK "${PRODUCT} $0 is installed, which is newer than this installer's ${VERSION}.$\r$\n$\r$\nTo install ${VERSION}, uninstall ${PRODUCT} $0 first (Settings > Apps)." /SD IDOK
            SetErrorLevel ${ERROR_DOWNGRADE}
            Quit
        ${EndIf}
    ${EndIf}
!macroend

Function .onInit
    SetRegView 64
    SetShellVarContext all ; $APPDATA and $SMPROGRAMS of every user, as the install is machine-wide
    !insertmacro RequireAdmin
    !insertmacro RefuseDowngrade
FunctionEnd

Function un.onInit
    SetRegView 64
    SetShellVarContext all
    !insertmacro RequireAdmin
FunctionEnd

Section "${PRODUCT}"
    ; Upgrade in place: the installed version's own uninstaller removes exactly
    ; its files and key first (run where it is, so that this waits for it).
    ${If} ${FileExists} "$INSTDIR\uninstall.exe"
        ExecWait '"$INSTDIR\uninstall.exe" /S _?=$INSTDIR'
        Delete "$INSTDIR\uninstall.exe"
    ${EndIf}

    SetOutPath "${VST3_DIR}\${PRODUCT}.vst3"
    File /r "${BUNDLE}\*"

    SetOutPath "${PRESETS_DIR}"
    File "${PRESETS}\*.vstpreset"

    SetOutPath "$INSTDIR"
    File "/oname=LICENSE.txt" "${LICENSE}"
    File "/oname=THIRD-PARTY.md" "${THIRD_PARTY}"
!ifdef MANUAL
    File "/oname=manual.html" "${MANUAL}"
    CreateShortcut "$SMPROGRAMS\${PRODUCT} manual.lnk" "$INSTDIR\manual.html"
!endif
    WriteUninstaller "$INSTDIR\uninstall.exe"

    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "${VST3_DIR}\${PRODUCT}.vst3"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" '"$INSTDIR\uninstall.exe",0'
    ; The bundle, the presets and what lies beside the uninstaller (the uninstaller too).
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    IntOp $0 $0 + ${SIZE_KB}
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
    ; Exactly the files this version installed, then each of its folders if
    ; nothing else is left in it: a file of the user's stays, and so does its folder.
    !include "${FILES}"
    Delete "$INSTDIR\LICENSE.txt"
    Delete "$INSTDIR\THIRD-PARTY.md"
!ifdef MANUAL
    Delete "$INSTDIR\manual.html"
    Delete "$SMPROGRAMS\${PRODUCT} manual.lnk"
!endif
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    RMDir "$PROGRAMFILES64\${PUBLISHER}"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
