/** A path equal to `oldPath`, or inside it, moved under `newPath`; other paths unchanged. */
export function relocatePath(path: string, oldPath: string, newPath: string): string {
	const sep = oldPath.includes('\\') ? '\\' : '/';
	if (path === oldPath) return newPath;
	if (path.startsWith(oldPath + sep)) return newPath + path.slice(oldPath.length);
	return path;
}
