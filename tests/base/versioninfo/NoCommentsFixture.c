/* A hand-made version block for the translation 080904E4 with nine of the ten values: no Comments. */
__attribute__((used, retain, section(".qvn_version"))) static const char noCommentsBlock[] =
    "QVNVERSION1" "\0"
    "Translation" "\0" "080904E4" "\0"
    "080904E4\\CompanyName" "\0" "Vesk UK" "\0"
    "080904E4\\FileDescription" "\0" "Block without comments" "\0"
    "080904E4\\FileVersion" "\0" "1.9.0.7" "\0"
    "080904E4\\InternalName" "\0" "NoComments" "\0"
    "080904E4\\LegalCopyright" "\0" "(c) 2026 Vesk UK" "\0"
    "080904E4\\LegalTradeMarks" "\0" "None" "\0"
    "080904E4\\OriginalFilename" "\0" "NoComments.dll" "\0"
    "080904E4\\ProductName" "\0" "Ventrix Plug-in" "\0"
    "080904E4\\ProductVersion" "\0" "1.9" "\0";

int noCommentsFixtureAnswer(void) { return 7; }
