// The progress overlay of a long paste: its text while one runs, else null.
class PasteProgress {
	message = $state<string | null>(null);
}

export const pasteProgress = new PasteProgress();
