// State of the new-folder and new-file dialogs: the typed name, the error under the field, creating.
import { childPath, newFileName, newItemNameProblem } from '../new-items';

export interface NewItemBridge {
	invoke<T>(name: string, args?: Record<string, unknown>): Promise<T>;
}

export interface NewItemRequest {
	kind: 'folder' | 'file';
	folder: string;
	extension?: string;
	content?: string;
}

const messageOf = (e: unknown) => (typeof e === 'string' && e ? e : e instanceof Error && e.message ? e.message : 'Unknown error');

export class NewItemDialogState {
	name = $state('');
	error = $state('');
	creating = $state(false);
	readonly #bridge: NewItemBridge;
	readonly #request: NewItemRequest;

	constructor(bridge: NewItemBridge, request: NewItemRequest) {
		this.#bridge = bridge;
		this.#request = request;
	}

	get extension(): string {
		return this.#request.kind === 'file' ? (this.#request.extension ?? '').trim() : '';
	}

	/** The ".ext" hint beside the field while the typed name has no dot of its own. */
	get suffixHint(): string {
		return this.extension && !this.name.includes('.') ? '.' + this.extension : '';
	}

	get canCreate(): boolean {
		return !this.creating && this.name.trim() !== '';
	}

	/** Creates the item; answers its path, or null with the error shown and the name kept. */
	async create(): Promise<string | null> {
		if (this.creating) return null;
		const { kind, folder } = this.#request;
		const problem = newItemNameProblem(this.name, kind === 'folder' ? 'Folder name cannot be empty' : 'File name cannot be empty');
		if (problem) {
			this.error = problem;
			return null;
		}
		const name = kind === 'file' ? newFileName(this.name, this.extension) : this.name.trim();
		const path = childPath(folder, name);
		this.creating = true;
		this.error = '';
		try {
			// Never replace an item that is already there.
			const existing = await this.#bridge.invoke<string[]>('check_conflicts_cmd', { sources: [path], destDir: folder });
			if (existing.length > 0) throw new Error(`Path already exists: ${path}`);
			if (kind === 'folder') await this.#bridge.invoke('create_directory_cmd', { path });
			else await this.#bridge.invoke('write_text_file_cmd', { path, content: this.#request.content ?? '' });
			return path;
		} catch (e) {
			this.error = messageOf(e);
			return null;
		} finally {
			this.creating = false;
		}
	}
}
