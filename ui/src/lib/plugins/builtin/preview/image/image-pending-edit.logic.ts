// The tool a full-screen viewer enters once when it binds, set by "Edit" outside full screen.
export type EditTool = 'annotate' | 'crop' | 'resize' | 'convert';

const TOOLS: readonly string[] = ['annotate', 'crop', 'resize', 'convert'];

export const isEditTool = (tool: unknown): tool is EditTool => typeof tool === 'string' && TOOLS.includes(tool);

export class PendingFirstTool {
	#tool: EditTool | undefined;

	get value(): EditTool | undefined {
		return this.#tool;
	}

	set(tool: EditTool = 'annotate'): void {
		this.#tool = isEditTool(tool) ? tool : 'annotate';
	}

	/** Taken once: the pending tool is cleared when read. */
	consume(): EditTool | undefined {
		const tool = this.#tool;
		this.#tool = undefined;
		return tool;
	}
}

/** Whether the key "e" may start editing: allowed, not already editing, not too large, and no modifier. */
export function shouldStartEditOnKey(
	event: Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'metaKey'>,
	state: { allowEdit: boolean; editing: boolean; tooLarge: boolean }
): boolean {
	if (event.key !== 'e' || event.ctrlKey || event.metaKey) return false;
	return state.allowEdit && !state.editing && !state.tooLarge;
}

/** Window-wide keys stay out of text fields and editable elements. */
export function isTypingTarget(target: EventTarget | null): boolean {
	if (!target || typeof (target as Element).tagName !== 'string') return false;
	const el = target as HTMLElement;
	const tag = el.tagName.toLowerCase();
	if (tag === 'textarea' || tag === 'select') return true;
	if (tag === 'input') {
		const type = ((el as HTMLInputElement).type || 'text').toLowerCase();
		return !['button', 'checkbox', 'radio', 'range', 'submit', 'reset', 'color', 'file', 'image'].includes(type);
	}
	return el.isContentEditable === true || el.closest?.('[contenteditable=""],[contenteditable="true"]') !== null;
}
