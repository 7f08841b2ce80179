// The one cell of a pane in edit mode (a name being renamed, a property being edited) and the
// rule every editor follows: Enter, leaving the editor or a press outside it commits, Escape
// cancels, a commit saves at once beside another cell's save still under way (after an earlier save
// of its own cell), and an edit whose item leaves the listing ends unsaved, unless the item is a
// Workspace member renamed or moved within the listing, or an item whose rename the window heard:
// the edit follows it with the text typed so far.

export interface EditingCell {
	filePath: string;
	columnId: string;
	element?: HTMLElement | null;
	/** The Workspace member edited, when the item is one. */
	member?: string;
}

/** How the pane names its items: a Workspace member's id for a path, and the path it is at now. */
export interface EditIdentity {
	memberOf(path: string): string | undefined;
	/** The member at the path, else the one renamed or moved from it. */
	memberWasAt?(path: string): string | undefined;
	pathOf(member: string): string | undefined;
	/** Whether the listing shown holds the path. */
	lists?(path: string): boolean;
	/**
	 * The Workspace reads its members again: for a member whose path is not listed (a path changed
	 * by a command the page was not told of is learned only this way), or a path it names no member at.
	 */
	seek?(): void;
}

/** How long an edit whose item left the listing waits for the Workspace to name the member's new path. */
export const FOLLOW_WAIT_MS = 3000;
/** How often, while it waits, the Workspace is asked to read its members again. */
export const SEEK_EVERY_MS = 500;

import { holdKeysForField } from 'brenmoor-ui';
import { renamedTo } from '$lib/core/subject-key';

type Save = () => Promise<unknown> | unknown;
/** Where a field's selection starts and ends. */
export type Caret = readonly [number, number];
/** The entry of an editor removed while its edit went on: its text, and its selection when kept. */
export interface KeptEntry {
	text: string;
	caret?: Caret;
}

export class EditSession {
	#cell = $state<EditingCell | null>(null);
	// How the mounted editor saves its value; an editor that saves as it goes attaches none.
	#save: Save | null = null;
	#saving = 0;
	// Each cell's last save begun: a cell's saves run in the order they were committed.
	#tails = new Map<string, Promise<unknown>>();
	readonly #identity: EditIdentity | undefined;
	// The text of an editor removed while its edit went on (its row is drawn again at a new path),
	// and how that editor saved it (a picker saves as it goes: its search text is kept alone).
	#draft: (KeptEntry & { save: Save | null }) | null = null;
	// Keys typed while that editor is drawn again are held for it: their release.
	#releaseKeys: (() => void) | null = null;
	readonly #follower: MemberFollower;

	constructor(identity?: EditIdentity) {
		this.#identity = identity;
		this.#follower = new MemberFollower(identity);
	}

	get cell(): EditingCell | null {
		return this.#cell;
	}

	get committing(): boolean {
		return this.#saving > 0;
	}

	isEditing(filePath: string, columnId: string): boolean {
		return this.#cell?.filePath === filePath && this.#cell.columnId === columnId;
	}

	start(filePath: string, columnId: string, element?: HTMLElement | null): void {
		this.#end();
		// A name's field is drawn a turn later; keys typed meanwhile go into it.
		if (columnId === 'name') holdKeysForField();
		this.#cell = { filePath, columnId, element: element ?? null, member: this.#follower.memberAt(filePath) };
	}

	/**
	 * The mounted editor of the cell tells how its value is saved, and how its text (and, where the
	 * text is kept as typed, its selection) is read when it is removed while the edit goes on;
	 * answers the detach.
	 */
	attach(filePath: string, columnId: string, save: Save, text?: () => string, caret?: () => Caret | undefined): () => void {
		if (!this.isEditing(filePath, columnId)) return () => {};
		this.#save = save;
		return () => {
			if (this.#save !== save) return;
			this.#save = null;
			if (text && this.isEditing(filePath, columnId)) this.#keepDraft({ text: text(), save, caret: caret?.() });
		};
	}

	/**
	 * A mounted editor that saves as it goes (a picker) tells how its search text is read, kept when
	 * it is removed while the edit goes on; answers the detach.
	 */
	keep(filePath: string, columnId: string, text: () => string): () => void {
		if (!this.isEditing(filePath, columnId)) return () => {};
		return () => {
			if (this.isEditing(filePath, columnId)) this.#keepDraft({ text: text(), save: null });
		};
	}

	// The editor was removed while its edit goes on: keys typed until it is drawn again go into it.
	// An editor made again at once in place (it kept the focus) takes its entry first.
	#keepDraft(draft: KeptEntry & { save: Save | null }): void {
		this.#draft = draft;
		queueMicrotask(() => {
			const active = document.activeElement;
			if (this.#draft !== draft || (active && active !== document.body)) return;
			this.#releaseKeys = holdKeysForField();
		});
	}

	/**
	 * What was typed into the cell's editor before it was drawn again at the item's new path (once),
	 * with its selection where it was kept; the keys typed since go in as the editor drawn takes the focus.
	 */
	takeDraft(filePath: string, columnId: string): KeptEntry | undefined {
		const draft = this.#draft;
		if (!this.isEditing(filePath, columnId) || draft === null) return undefined;
		this.#draft = null;
		this.#releaseKeys = null;
		return draft;
	}

	/** Ends the edit without saving (Escape, another folder, the item gone). */
	cancel(): void {
		this.#cell = null;
		this.#end();
	}

	#end(): void {
		this.#save = null;
		this.#draft = null;
		this.#follower.stop();
		// No editor comes back for the keys held: the page takes them again.
		this.#releaseKeys?.();
		this.#releaseKeys = null;
	}

	/**
	 * Saves the cell once and ends the edit: the edit ends first, so the blur that follows Enter,
	 * or a blur after Escape, finds nothing to commit. An earlier save of the same cell still under
	 * way (a slow core) ends first. Answers whether a value was saved.
	 */
	async commit(filePath?: string, columnId?: string): Promise<boolean> {
		const cell = this.#cell;
		if (!cell || (filePath !== undefined && !this.isEditing(filePath, columnId ?? cell.columnId))) return false;
		const save = this.#save;
		// The blur of an editor removed while its edit goes on (its row drawn again elsewhere).
		if (!save && this.#draft !== null && filePath !== undefined) return false;
		return this.#finish(cell, save);
	}

	async #finish(cell: EditingCell, save: Save | null): Promise<boolean> {
		this.#cell = null;
		this.#end();
		if (!save) return false;
		const key = `${cell.filePath}\u0000${cell.columnId}`;
		const earlier = this.#tails.get(key);
		const saved = earlier ? earlier.then(save) : Promise.resolve().then(save);
		const tail = saved.catch(() => undefined);
		this.#tails.set(key, tail);
		this.#saving++;
		try {
			await saved;
		} finally {
			this.#saving--;
			if (this.#tails.get(key) === tail) this.#tails.delete(key);
		}
		return true;
	}

	/**
	 * The cell's editor `field` lost the focus: that commits when the person left it. A browser also
	 * blurs a field as it is removed, or moved with its panel, and those leave the edit open: the
	 * field drawn again takes its text (`takeDraft`), or the edit follows its member or ends unsaved
	 * once its item has left the listing (`reconcile`).
	 */
	leave(filePath: string, columnId: string, field: HTMLElement): void {
		// Judged once the removal or the move that blurred the field is over.
		queueMicrotask(() => {
			const cell = this.#cell;
			if (!cell || !this.isEditing(filePath, columnId)) return;
			if (field.isConnected) {
				if (!field.contains(document.activeElement)) void this.commit(filePath, columnId);
				return;
			}
			// Removed for good with its item still listed (its view or panel closed): saved as on leaving.
			const draft = this.#draft;
			if (!this.#save && draft?.save && this.#identity?.lists?.(filePath) !== false) void this.#finish(cell, draft.save);
		});
	}

	/** The editor's keys: Enter commits, Escape cancels; both lose their default. Answers whether the key was used. */
	key(event: KeyboardEvent, filePath: string, columnId: string): boolean {
		if (event.key === 'Enter' && !event.isComposing) {
			event.preventDefault();
			void this.commit(filePath, columnId);
			return true;
		}
		if (event.key === 'Escape') {
			event.preventDefault();
			if (this.isEditing(filePath, columnId)) this.cancel();
			return true;
		}
		return false;
	}

	/** Where the edited member is now, as the Workspace knows it (tracked by a caller's effect). */
	memberPath(): string | undefined {
		const member = this.#cell?.member;
		return member ? this.#identity?.pathOf(member) : undefined;
	}

	/**
	 * After the listing or the Workspace's members changed: an edit whose item is no longer listed
	 * follows its member to the listed path it is at now; while the listing and the Workspace still
	 * disagree it waits (at most `FOLLOW_WAIT_MS`); otherwise it ends without saving.
	 */
	reconcile(isListed: (path: string) => boolean, memberPath = this.memberPath()): void {
		let cell = this.#cell;
		if (!cell) return;
		const member = this.#follower.memberOf(cell.filePath, cell.member);
		if (member !== cell.member) {
			this.#cell = cell = { ...cell, member };
			memberPath = this.memberPath();
		}
		const moved = this.#follower.follow(cell.filePath, cell.member, memberPath, isListed, () => this.cancel(), () => this.#cell?.member === member);
		// The old row's cell element is gone; the new one is found by the row's path.
		if (moved) this.#cell = { ...cell, filePath: moved, element: null };
	}
}

/**
 * An open edit whose item left the listing: it goes to the listed path its member is at now, or
 * that the rename the window heard moved it to; while neither is listed it waits (at most
 * `FOLLOW_WAIT_MS`); otherwise it ends.
 */
export class MemberFollower {
	#waiting: ReturnType<typeof setTimeout> | null = null;
	#seeking: ReturnType<typeof setInterval> | null = null;
	readonly #identity: EditIdentity | undefined;

	constructor(identity?: EditIdentity) {
		this.#identity = identity;
	}

	/**
	 * The member at the path an edit or a panel opens on. Where the Workspace names none (its members
	 * not read yet), it reads them, so that the member is known should the file move.
	 */
	memberAt(filePath: string): string | undefined {
		const member = this.#identity?.memberOf(filePath);
		if (member === undefined) this.#identity?.seek?.();
		return member;
	}

	/**
	 * The member an edit or a panel is on: the one it was opened on, else the one the Workspace names
	 * at its path now, or that was renamed or moved from there (an edit opened before the Workspace's
	 * members were read).
	 */
	memberOf(filePath: string, member: string | undefined): string | undefined {
		return member ?? this.#identity?.memberWasAt?.(filePath) ?? this.#identity?.memberOf(filePath);
	}

	/**
	 * The listed path to go to, if any; `end` ends the edit, now (no member, no rename heard) or once
	 * the wait runs out while `stillOpen`. A member whose path the Workspace does not name for a
	 * moment (its members read again after the move) is waited for as one still at its old path;
	 * meanwhile the Workspace reads its members again, as the page may never be told of the move.
	 */
	follow(
		filePath: string,
		member: string | undefined,
		memberPath: string | undefined,
		isListed: (path: string) => boolean,
		end: () => void,
		stillOpen: () => boolean
	): string | undefined {
		if (isListed(filePath)) {
			this.stop();
			return undefined;
		}
		if (memberPath && isListed(memberPath)) {
			this.stop();
			return memberPath;
		}
		// The rename the window heard: an item the Workspace names no member for yet follows it too.
		const heard = renamedTo(filePath);
		if (heard && isListed(heard)) {
			this.stop();
			return heard;
		}
		if (member === undefined && heard === undefined) {
			end();
			return undefined;
		}
		if (this.#waiting) return undefined;
		this.#waiting = setTimeout(() => {
			this.stop();
			if (stillOpen()) end();
		}, FOLLOW_WAIT_MS);
		const seek = this.#identity?.seek;
		if (seek) {
			seek();
			this.#seeking = setInterval(seek, SEEK_EVERY_MS);
		}
		return undefined;
	}

	stop(): void {
		if (this.#waiting) clearTimeout(this.#waiting);
		if (this.#seeking) clearInterval(this.#seeking);
		this.#waiting = null;
		this.#seeking = null;
	}
}
