// The main window's close guard: every document, module and the layout is finalized before the
// window goes; when something could not be saved the window stays with a summary.
import { flushCodeEditorChanges } from 'brenmoor-ui';
import type { AutosaveBlockedDocument, AutosaveCloseAction } from './autosave-types';

export const CLOSE_BLOCKED_TITLE = 'Close blocked';
export const CLOSE_BLOCKED_MESSAGE =
	'A plugin panel, tab, or file editor could not finalize its unresolved work. Return to Quorex and resolve it before closing.';

interface DocumentRegistryLike {
	finalizeAll(): Promise<boolean>;
	blockedDocuments(): AutosaveBlockedDocument[];
	retryAll(): Promise<boolean>;
	discardAllPending(): void;
}

export interface CloseGuardHost {
	markdown: DocumentRegistryLike;
	fileNotes: DocumentRegistryLike;
	sessions: { finalizeAll(): Promise<boolean> };
	finalizeModules(): Promise<boolean>;
	layouts: { flush(): Promise<void>; discardPendingChanges(): void } | null;
	flushModules(): Promise<void>;
	promptLayoutSaveFailure(error: unknown): Promise<string>;
	openSummary(documents: AutosaveBlockedDocument[]): Promise<AutosaveCloseAction | string | undefined>;
	alert(options: { title: string; message: string }): Promise<unknown>;
	/** Focuses the first Page tab showing the document, if any. */
	resolve(document: AutosaveBlockedDocument): void;
	destroy(): Promise<unknown>;
	/** Subscribes to the shell's "close-requested" event. */
	listenCloseRequested(handler: () => void): Promise<() => void>;
	/** Tells the shell the page holds its closes (and that it answers). */
	setCloseGuard(on: boolean): Promise<unknown>;
}

const settled = (run: () => Promise<boolean>) =>
	run().then(
		(ok) => ok !== false,
		(err) => {
			console.error('Close finalizer failed', err);
			return false;
		}
	);

export class WindowCloseGuard {
	readonly #host: CloseGuardHost;
	#handling = false;

	constructor(host: CloseGuardHost) {
		this.#host = host;
	}

	get handling(): boolean {
		return this.#handling;
	}

	/** Runs the guard once; a request while one runs is ignored. True when the window was destroyed. */
	async request(): Promise<boolean> {
		if (this.#handling) return false;
		this.#handling = true;
		try {
			void this.#host.setCloseGuard(true).catch(() => {});
			return await this.#run();
		} finally {
			this.#handling = false;
		}
	}

	async #run(): Promise<boolean> {
		if ((await this.#finalizeEverything()) && (await this.#finalizeLayout())) return this.#destroy();
		for (;;) {
			const blocked = [...this.#host.markdown.blockedDocuments(), ...this.#host.fileNotes.blockedDocuments()];
			if (blocked.length === 0) {
				await this.#host.alert({ title: CLOSE_BLOCKED_TITLE, message: CLOSE_BLOCKED_MESSAGE });
				return false;
			}
			const action = await this.#host.openSummary(blocked);
			if (action === 'retry') {
				const [md, notes] = await Promise.all([
					settled(() => this.#host.markdown.retryAll()),
					settled(() => this.#host.fileNotes.retryAll())
				]);
				if (md && notes && (await this.#finalizeEverything()) && (await this.#finalizeLayout())) return this.#destroy();
				continue;
			}
			if (action === 'discard') {
				this.#host.markdown.discardAllPending();
				this.#host.fileNotes.discardAllPending();
				return (await this.#finalizeLayout()) ? this.#destroy() : false;
			}
			if (action === 'resolve') this.#host.resolve(blocked[0]);
			return false;
		}
	}

	async #finalizeEverything(): Promise<boolean> {
		// A code editor's last edit reaches its document before the documents are asked.
		flushCodeEditorChanges();
		const answers = await Promise.all([
			settled(() => this.#host.markdown.finalizeAll()),
			settled(() => this.#host.fileNotes.finalizeAll()),
			settled(() => this.#host.sessions.finalizeAll()),
			settled(() => this.#host.finalizeModules())
		]);
		return answers.every(Boolean);
	}

	/** False when the user chose to stay over a layout that could not be saved. */
	async #finalizeLayout(): Promise<boolean> {
		const layouts = this.#host.layouts;
		if (layouts) {
			for (;;) {
				try {
					await layouts.flush();
					break;
				} catch (err) {
					const answer = await this.#host.promptLayoutSaveFailure(err);
					if (answer === 'return') return false;
					if (answer === 'discard') {
						layouts.discardPendingChanges();
						break;
					}
				}
			}
		}
		await this.#host.flushModules().catch(() => {});
		return true;
	}

	async #destroy(): Promise<boolean> {
		try {
			await this.#host.destroy();
			return true;
		} catch (err) {
			console.error('The window could not be closed', err);
			return false;
		}
	}
}

let installed: WindowCloseGuard | null = null;

/** Installs the guard on the main window's close requests; the ready shell does this once. */
export function setupMarkdownAutosaveWindowClose(host: CloseGuardHost): () => void {
	const guard = new WindowCloseGuard(host);
	installed = guard;
	let unlisten: (() => void) | null = null;
	let stopped = false;
	void host
		.listenCloseRequested(() => void guard.request())
		.then(
			(stop) => (stopped ? stop() : (unlisten = stop)),
			() => {}
		);
	void host.setCloseGuard(true).catch(() => {});
	return () => {
		stopped = true;
		unlisten?.();
		if (installed === guard) installed = null;
		void host.setCloseGuard(false).catch(() => {});
	};
}

/**
 * The title bar's Close: runs the installed guard, which destroys the window when it may go.
 * False when no guard is installed, so the caller closes the plain way.
 */
export function requestGuardedWindowClose(): boolean {
	if (!installed) return false;
	void installed.request();
	return true;
}
