import QtQuick
import ZeduZizuz

// Not built yet.
SettingsPage {
    objectName: "VedozAzozuverPage"
    title: "Vedoz Azozuver"
}
