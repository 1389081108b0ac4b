/* Placeholder member of an archive whose units are not built yet. */
typedef int sntrup_empty_translation_unit;
