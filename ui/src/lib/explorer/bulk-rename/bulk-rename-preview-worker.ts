// The preview worker: builds one preview per message, so a runaway expression stops only this worker.
import { buildBulkRenamePreview, type BulkRenamePreviewInput } from './bulk-rename-preview';
import { compactPreview } from './bulk-rename-preview-wire';

const scope = self as unknown as { onmessage: ((e: MessageEvent) => void) | null; postMessage(message: unknown): void };

scope.onmessage = (event: MessageEvent<{ id: number; input: BulkRenamePreviewInput }>) => {
	const { id, input } = event.data;
	try {
		scope.postMessage({ id, preview: compactPreview(buildBulkRenamePreview(input)) });
	} catch (err) {
		scope.postMessage({ id, error: String(err) });
	}
};
