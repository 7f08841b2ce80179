import { getContext, hasContext, setContext, type Snippet } from 'svelte';
import type { AnchorRect, PopoverPlacement } from './position';

export interface PopoverRequest {
	anchor: Element | AnchorRect;
	placement?: PopoverPlacement;
	offset?: number;
	flip?: boolean;
	dismissible?: boolean;
	/** The page stays live under the popover: a press outside closes it and then goes where it was aimed. */
	passThrough?: boolean;
	ariaLabel?: string;
	content?: Snippet;
	onClose?: () => void;
}

export type PopoverState = Required<Pick<PopoverRequest, 'placement' | 'offset' | 'flip' | 'dismissible' | 'ariaLabel'>> &
	Pick<PopoverRequest, 'anchor' | 'content' | 'onClose' | 'passThrough'>;

export class PopoverManager {
	state = $state.raw<PopoverState | null>(null);
	tick = $state(0);

	open(request: PopoverRequest): void {
		this.state = {
			anchor: request.anchor,
			placement: request.placement ?? 'top',
			offset: request.offset ?? 8,
			flip: request.flip ?? true,
			dismissible: request.dismissible ?? true,
			passThrough: request.passThrough,
			ariaLabel: request.ariaLabel ?? 'Popover',
			content: request.content,
			onClose: request.onClose
		};
	}

	close(): void {
		const current = this.state;
		if (!current) return;
		current.onClose?.();
		// onClose may have opened a new request; keep that one.
		if (this.state === current) this.state = null;
	}

	bumpTick(): void {
		this.tick++;
	}
}

const POPOVER_CONTEXT = Symbol.for('brenmoor-ui.popover');
let pagePopover: PopoverManager | null = null;

export function setPagePopoverManager(manager: PopoverManager): void {
	pagePopover = manager;
}

/** The page-wide popover manager, created on demand. */
export function getPopoverManager(): PopoverManager {
	pagePopover ??= new PopoverManager();
	return pagePopover;
}

export function providePopoverManager(manager: PopoverManager): void {
	setContext(POPOVER_CONTEXT, manager);
}

export function usePopoverAPI(): PopoverManager {
	if (!hasContext(POPOVER_CONTEXT)) throw new Error('The popover manager was not provided (setupOverlays)');
	return getContext<PopoverManager>(POPOVER_CONTEXT);
}
