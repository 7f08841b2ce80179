// The values the live view sorts, filters and groups by are asked for whenever the listing, the
// Workspace members or the view's fields change, whichever comes last and whatever view is drawn:
// a view restored before its data arrives asks again once the data is there.
import { untrack } from 'svelte';

export interface ActiveViewDemandInputs {
	inWorkspace(): boolean;
	/** The listed files and the field ids the live view arranges by. */
	view(): { files: readonly unknown[]; fieldIds: readonly string[] };
	/** The Workspace members and properties, read so that their arrival asks again. */
	members(): unknown;
	/** Places the demand for the view as it now is. */
	place(): void;
}

export function followActiveViewDemand(inputs: ActiveViewDemandInputs): () => void {
	// Placed in a task of its own: walking every member's cells would lengthen the task that draws
	// the new rows. Changes in one task place one demand.
	let placing: ReturnType<typeof setTimeout> | null = null;
	const stop = $effect.root(() => {
		$effect(() => {
			if (!inputs.inWorkspace()) return;
			const view = inputs.view();
			inputs.members();
			if (view.files.length === 0 || view.fieldIds.length === 0) return;
			placing ??= setTimeout(() => {
				placing = null;
				untrack(() => inputs.place());
			}, 0);
		});
	});
	return () => {
		if (placing !== null) clearTimeout(placing);
		placing = null;
		stop();
	};
}
