import QtQuick
import ZeduZizuz

// The song recognition as the root view presents it. Every presentation starts from a new store, which goes
// with the screen.
MusicRecognitionScreen {
    id: recognitionScreen

    width: 390
    height: 650
    recognition: App.createRecognitionStore(recognitionScreen)
}
