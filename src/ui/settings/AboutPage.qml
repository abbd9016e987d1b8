import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import ZeduZizuz

// The program's name and version, the credits, and the project's code contributors as the contributor
// service lists them; each contributor opens their profile in the browser.
SettingsPage {
    id: page

    objectName: "AboutPage"
    title: "Acerca de"

    AboutController {
        id: about
        objectName: "aboutController"
        reader: Views.contributors
    }

    // The name card: four cards of their own, each as wide as what it holds.
    FennCard {
        Layout.leftMargin: 20
        Layout.rightMargin: 20
        FennBrand {}
    }
    FennCard {
        Layout.leftMargin: 20
        Layout.rightMargin: 20
        Label {
            objectName: "aboutName"
            text: "ZeduZizuz"
            textFormat: Text.PlainText
            font: FennTheme.font(FennTheme.TitleBold)
            color: FennTheme.primary
        }
    }
    FennCard {
        Layout.leftMargin: 20
        Layout.rightMargin: 20
        Label {
            objectName: "aboutVersion"
            text: about.versionText
            textFormat: Text.PlainText
            color: FennTheme.muted
        }
    }
    FennCard {
        Layout.leftMargin: 20
        Layout.rightMargin: 20
        Label {
            objectName: "aboutDedication"
            text: qsTr("Para quienes escuchan música con el corazón.")
            textFormat: Text.PlainText
            font: FennTheme.caption
            color: FennTheme.orange
        }
    }

    SettingsCardGroup {
        title: "INFORMACIÓN"

        SettingsRow {
            objectName: "creditRow"
            icon: "person.3.fill"
            title: "Contribuidores"
            detail: qsTr("Gracias a cada persona que escribe el código de ZeduZizuz.")
            chevron: false
        }
        SettingsDivider {}
        SettingsRow {
            objectName: "licenceRow"
            icon: "doc.text"
            title: "Licencias"
            detail: "Quicksand (OFL) · Material Icons (Apache 2.0)"
            chevron: false
        }
    }

    SettingsCardGroup {
        objectName: "contributorGroup"
        title: "CONTRIBUIDORES"
        visible: about.listsContributors

        // The spinner centred in the card's full width, 16 clear of every side.
        Item {
            objectName: "contributorSpinner"
            visible: about.loading
            Layout.fillWidth: true
            implicitHeight: spinner.implicitHeight + 32

            FennSpinner {
                id: spinner
                anchors.centerIn: parent
                running: parent.visible
            }
        }

        // A divider between two rows, none after the last.
        Repeater {
            objectName: "contributorRows"
            model: about.loading ? [] : about.contributors
            onItemAdded: (index, item) => (item as ContributorRow).opened.connect(about.openProfile)

            ContributorRow {}
        }
    }
}
