// Code editors whose latest edit has not reached `onchange` yet (large documents report after the
// frame is painted). Whoever reads the hosts' text at once, such as a save key, flushes them first.
const pending = new Set<() => void>();

export const pendingCodeEditorChanges = {
	add: (flush: () => void) => void pending.add(flush),
	delete: (flush: () => void) => void pending.delete(flush)
};

/** Hands every mounted editor's unreported edit to its `onchange` now. */
export function flushCodeEditorChanges(): void {
	for (const flush of [...pending]) flush();
}
