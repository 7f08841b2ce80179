// Between another program's rename of a file and the window hearing it (the folder watch, a few
// hundred ms later), a save sent by the old name finds nothing there. Such a save waits for the
// relocation and is sent again under the new name; a file deleted, or a save refused for another
// reason, is answered as it was.

/** How long a save refused at a vanished name waits for the window to hear the file's new name. */
export const RENAME_HEARD_WITHIN_MS = 3000;
// A file renamed again while its save is resent is followed, a few times.
const MOST_SENDS = 4;

export type SendOutcome<T> = { ok: true; value: T } | { ok: false; error: unknown };

/** The relocations a document hears, for the saves waiting on one. */
export class RelocationSignal {
	#waiting = new Set<() => void>();

	/** The document's file is at another path now. */
	heard(): void {
		const waiting = [...this.#waiting];
		this.#waiting.clear();
		for (const wake of waiting) wake();
	}

	/** True once a relocation is heard within `ms`, false when none came. */
	next(ms: number): Promise<boolean> {
		return new Promise((resolve) => {
			const wake = () => {
				clearTimeout(timer);
				resolve(true);
			};
			const timer = setTimeout(() => {
				this.#waiting.delete(wake);
				resolve(false);
			}, ms);
			this.#waiting.add(wake);
		});
	}
}

export interface SendAcrossRename<T> {
	/** The document's path now. */
	path(): string | null;
	send(path: string): Promise<T>;
	/** The answer refused the save because nothing is at `path`. */
	vanished(outcome: SendOutcome<T>, path: string): boolean | Promise<boolean>;
	relocations: RelocationSignal;
	withinMs?: number;
}

const settle = <T>(sent: Promise<T>): Promise<SendOutcome<T>> =>
	sent.then(
		(value) => ({ ok: true as const, value }),
		(error: unknown) => ({ ok: false as const, error })
	);

/**
 * Sends under the document's path, and again under its new one when the answer found the file gone
 * and the document hears it moved (during the send or within the window after). The last answer
 * comes back with the path it was sent to; a send that threw throws.
 */
export async function sendAcrossRename<T>(o: SendAcrossRename<T>): Promise<{ value: T; path: string }> {
	let path = o.path();
	if (path === null) throw new Error('The document has no file');
	for (let sends = 1; ; sends++) {
		const outcome = await settle(o.send(path));
		if (sends < MOST_SENDS && (await o.vanished(outcome, path))) {
			const heard = o.path() !== path || (await o.relocations.next(o.withinMs ?? RENAME_HEARD_WITHIN_MS));
			const now = o.path();
			if (heard && now !== null && now !== path) {
				path = now;
				continue;
			}
		}
		if (!outcome.ok) throw outcome.error;
		return { value: outcome.value, path };
	}
}
