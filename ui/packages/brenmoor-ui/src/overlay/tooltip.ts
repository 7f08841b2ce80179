import type { Attachment } from 'svelte/attachments';
import { getTooltipManager, type TooltipContent, type TooltipManager } from './tooltip-manager.svelte';
import type { TooltipPlacement } from './position';

export interface TooltipOptions {
	content?: TooltipContent | null;
	placement?: TooltipPlacement;
	disabled?: boolean;
}

function normalise(input: TooltipOptions | TooltipContent | null | undefined): TooltipOptions {
	if (input == null) return {};
	if (typeof input === 'string' || typeof input === 'function') return { content: input };
	return input;
}

/** Shows the kit tooltip while the pointer is over the element. */
export function tooltip(
	input: TooltipOptions | TooltipContent | null | undefined,
	manager: TooltipManager = getTooltipManager()
): Attachment<HTMLElement> {
	return (node) => {
		const { content, placement = 'follow-cursor', disabled = false } = normalise(input);
		if (disabled || content == null || content === '') return;

		// A re-run with new options updates a tooltip that is already showing.
		if (manager.visible && manager.element === node) manager.show(node, content, placement);

		const enter = (event: PointerEvent) => {
			manager.pointer = { x: event.clientX, y: event.clientY };
			manager.show(node, content, placement);
		};
		const move = (event: PointerEvent) => {
			manager.pointer = { x: event.clientX, y: event.clientY };
		};
		const leave = () => manager.hide();
		const click = () => manager.hideImmediately();

		node.addEventListener('pointerenter', enter);
		node.addEventListener('pointermove', move);
		node.addEventListener('pointerleave', leave);
		node.addEventListener('click', click);
		return () => {
			node.removeEventListener('pointerenter', enter);
			node.removeEventListener('pointermove', move);
			node.removeEventListener('pointerleave', leave);
			node.removeEventListener('click', click);
			queueMicrotask(() => {
				if (!node.isConnected) manager.release(node);
			});
		};
	};
}
