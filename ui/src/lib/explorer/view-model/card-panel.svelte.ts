// A card's "Edit properties" panel, held by the pane rather than the card: when the card's file is
// renamed or moved within the listing, the card is drawn again at the new path and the panel, with
// the edit open in it, stays on the member's card.

import { MemberFollower, type EditIdentity } from './edit-session.svelte';

export interface CardPanelPlace {
	filePath: string;
	x: number;
	y: number;
	/** The Workspace member whose properties are edited. */
	member?: string;
}

export class CardPanel {
	#place = $state<CardPanelPlace | null>(null);
	readonly #follower: MemberFollower;
	readonly #identity: EditIdentity | undefined;

	constructor(identity?: EditIdentity) {
		this.#identity = identity;
		this.#follower = new MemberFollower(identity);
	}

	get place(): CardPanelPlace | null {
		return this.#place;
	}

	/** Where the panel of the card at the path is drawn, when it is open. */
	openAt(filePath: string): { x: number; y: number } | null {
		const place = this.#place;
		return place?.filePath === filePath ? place : null;
	}

	open(filePath: string, x: number, y: number): void {
		this.#follower.stop();
		this.#place = { filePath, x, y, member: this.#follower.memberAt(filePath) };
	}

	close(): void {
		this.#follower.stop();
		this.#place = null;
	}

	/** Where the panel's member is now, as the Workspace knows it (tracked by a caller's effect). */
	memberPath(): string | undefined {
		const member = this.#place?.member;
		return member ? this.#identity?.pathOf(member) : undefined;
	}

	/**
	 * After the listing or the Workspace's members changed: a panel whose card is no longer listed
	 * moves to the member's card at its listed path; while the listing and the Workspace still
	 * disagree it waits (at most `FOLLOW_WAIT_MS`); otherwise it closes.
	 */
	reconcile(isListed: (path: string) => boolean, memberPath = this.memberPath()): void {
		let place = this.#place;
		if (!place) return;
		const member = this.#follower.memberOf(place.filePath, place.member);
		if (member !== place.member) {
			this.#place = place = { ...place, member };
			memberPath = this.memberPath();
		}
		const moved = this.#follower.follow(place.filePath, place.member, memberPath, isListed, () => this.close(), () => this.#place?.member === member);
		if (moved) this.#place = { ...place, filePath: moved };
	}
}
