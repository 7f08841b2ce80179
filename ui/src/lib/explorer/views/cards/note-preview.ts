// Which text a card's note preview shows: a workspace markdown file up to 1 MiB, else the file's note.
import { MAX_NOTE_BYTES } from './card-geometry';

export interface NoteSource {
	inWorkspace: boolean;
	/** The file lies in the workspace and ends in ".md". */
	isWorkspaceMarkdown(path: string): boolean;
	hasFileNote(path: string): boolean;
	readText(path: string): Promise<string>;
	readNote(path: string): Promise<string | undefined>;
}

export interface NoteEntry {
	path: string;
	name: string;
	is_dir: boolean;
	is_file: boolean;
	size?: number;
}

/** The note text for a card; every failure and every refusal reads as empty. */
export async function loadNoteText(entry: NoteEntry, source: NoteSource): Promise<string> {
	if (!source.inWorkspace || entry.name === '..' || (!entry.is_file && !entry.is_dir)) return '';
	try {
		if (entry.is_file && source.isWorkspaceMarkdown(entry.path)) {
			if ((entry.size ?? 0) > MAX_NOTE_BYTES) return '';
			const text = await source.readText(entry.path);
			return new TextEncoder().encode(text).length > MAX_NOTE_BYTES ? '' : text;
		}
		if (!source.hasFileNote(entry.path)) return '';
		return (await source.readNote(entry.path)) ?? '';
	} catch {
		return '';
	}
}

/** Loads in turn, answering only the latest: a superseded load's result is dropped. */
export class NoteLoader {
	#generation = 0;

	async load(entry: NoteEntry, source: NoteSource, apply: (text: string) => void): Promise<void> {
		const generation = ++this.#generation;
		const text = await loadNoteText(entry, source);
		if (generation === this.#generation) apply(text);
	}

	cancel(): void {
		this.#generation++;
	}
}
