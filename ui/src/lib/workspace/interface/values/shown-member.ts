// The Workspace member whose values a file's rows show. A rename reaches the rows' path and the
// Workspace's members one after the other: in between the path names no member, and the rows go
// on showing (and their editors keep) the member they showed.
import { movedByRename } from '$lib/core/subject-key';
import { samePath } from '../cell-keys';

export interface ShownMemberSource {
	fileIdForPath(path: string): string | undefined;
	pathForFileId(fileId: string): string | undefined;
}

export class ShownMember {
	#shown: { path: string; member: string } | null = null;

	/** The member shown at the path; read in a derivation, it follows the Workspace's members. */
	of(workspace: ShownMemberSource, path: string): string | undefined {
		const at = workspace.fileIdForPath(path);
		if (at !== undefined) {
			this.#shown = { path, member: at };
			return at;
		}
		const shown = this.#shown;
		if (!shown) return undefined;
		const now = workspace.pathForFileId(shown.member);
		// The Workspace moved the member before the rows' path followed, or the rows' path moved first.
		const lagging = now !== undefined && samePath(shown.path, path) && !samePath(now, path);
		if (lagging || (now !== undefined && samePath(now, shown.path) && movedByRename(shown.path, path))) return shown.member;
		return undefined;
	}
}
