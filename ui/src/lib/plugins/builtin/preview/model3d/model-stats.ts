// Counts of a loaded model, and the viewer's view modes.
export interface ModelStats {
	vertices: number;
	triangles: number;
	meshes: number;
	animations: number;
	dimensions: { x: number; y: number; z: number };
}

interface GeometryLike {
	attributes: { position?: { count: number } };
	index?: { count: number } | null;
}
interface ObjectLike {
	isMesh?: boolean;
	geometry?: GeometryLike;
	traverse(visit: (o: ObjectLike) => void): void;
}

export function countModel(object: ObjectLike, animations: number, size: { x: number; y: number; z: number }): ModelStats {
	let vertices = 0;
	let triangles = 0;
	let meshes = 0;
	object.traverse((child) => {
		if (!child.isMesh || !child.geometry) return;
		meshes++;
		const positions = child.geometry.attributes.position?.count ?? 0;
		vertices += positions;
		triangles += Math.floor((child.geometry.index ? child.geometry.index.count : positions) / 3);
	});
	return { vertices, triangles, meshes, animations, dimensions: { ...size } };
}

export type ViewMode = 'default' | 'wireframe' | 'normals';
const CYCLE: ViewMode[] = ['default', 'wireframe', 'normals'];
export const nextViewMode = (mode: ViewMode): ViewMode => CYCLE[(CYCLE.indexOf(mode) + 1) % CYCLE.length];

export const statsSizeText = (d: { x: number; y: number; z: number }) => [d.x, d.y, d.z].map((n) => n.toFixed(2)).join(' × ');
